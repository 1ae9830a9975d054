#pragma once
#include "program/program.h"

namespace velk {

[[noreturn]] void MainLoop(Program& p);
void DrawMainMenu(Program& p);
void DispatchMainMenu(Program& p);
// Main-menu key Q. Throws QuitRequest when the program ends; returns when the
// operator cancels.
void ConfirmQuit(Program& p);

}  // namespace velk
