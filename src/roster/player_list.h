#pragma once
// The player list, a screen of the player editor.
#include "program/program.h"

namespace velk {

// The list of all players, opened by key L of the player editor, starting
// on the current player. Returns the player chosen with Enter, or 0 when
// the operator goes back with Q or Esc (or there are no players).
int ChooseFromPlayerList(Program& p);

// Draws the list with `chosen` marked and `top` as its first row.
void DrawPlayerList(Program& p, int chosen, int top);

}  // namespace velk
