#pragma once
#include "shell/program.h"

namespace velk {

// Main-menu key Q. Throws QuitRequest when the program ends; returns when the
// operator cancels.
void ConfirmQuit(Program& p);

// Writes locked.dat by its rule, then player.dat, monster.dat and fights.dat
// as their flags ask.
void SaveAll(Program& p);

}  // namespace velk
