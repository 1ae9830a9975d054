#pragma once
#include "program/program.h"

namespace velk {

void ShowMaintenanceWarning(Program& p);
void DrawPlayerEditor(Program& p);
void RunPlayerEditor(Program& p);

}  // namespace velk
