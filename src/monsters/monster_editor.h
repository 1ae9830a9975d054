#pragma once
// The monster name editor (main-menu key M).
#include "program/program.h"

namespace velk {

void RunMonsterEditor(Program& p);
void DrawMonsterEditor(Program& p);

}  // namespace velk
