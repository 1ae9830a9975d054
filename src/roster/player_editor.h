#pragma once
#include "program/program.h"

namespace velk {

void DrawPlayerEditor(Program& p);
void RunPlayerEditor(Program& p);

}  // namespace velk
