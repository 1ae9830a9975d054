#pragma once
#include "program/program.h"

namespace velk {

void RunGeneralConfig(Program& p);
void DrawGeneralConfig(Program& p);
void WriteFightsFile(Program& p);

}  // namespace velk
