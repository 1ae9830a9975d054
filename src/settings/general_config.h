#pragma once
// The configuration screen (main-menu key C): forest and player fights per
// day; the save writes them to fights.dat (fights_file.h).
#include "program/program.h"

namespace velk {

void RunGeneralConfig(Program& p);
void DrawGeneralConfig(Program& p);

}  // namespace velk
