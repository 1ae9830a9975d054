#pragma once
#include "program/program.h"

namespace velk {

void RunMonsterEditor(Program& p);
void DrawMonsterEditor(Program& p);

}  // namespace velk
