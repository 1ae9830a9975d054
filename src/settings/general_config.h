#pragma once
#include "program/merge.h"
#include "program/program.h"

namespace velk {

void RunGeneralConfig(Program& p);
void DrawGeneralConfig(Program& p);
void WriteFightsFile(Program& p);
// Merges the fights in memory with `disk`, the bytes another program left
// in fights.dat (or that it wrote where there was none).
MergeReport MergeFightsFile(Program& p, const std::string& disk, const AskKeepOurs& ask);

}  // namespace velk
