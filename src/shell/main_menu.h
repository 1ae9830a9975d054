#pragma once
// The main menu and its quit dialogue.
#include "program/program.h"

namespace velk {

[[noreturn]] void MainLoop(Program& p);
void DrawMainMenu(Program& p);
void DispatchMainMenu(Program& p);
// Main-menu key Q. Throws QuitRequest when the program ends; returns when the
// operator cancels, or goes back rather than leave processes writing into
// files this run replaced.
void ConfirmQuit(Program& p);
// Q on the terminal's size notice: the same question on a cleared screen,
// answered on the notice; back to the main menu when cancelled.
void QuitFromSizeNotice(Program& p);

}  // namespace velk
