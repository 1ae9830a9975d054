#pragma once
#include "shell/program.h"

namespace velk {

[[noreturn]] void MainLoop(Program& p);
void DrawMainMenu(Program& p);
void DispatchMainMenu(Program& p);

}  // namespace velk
