#pragma once
// Playing the game as a player (player editor key P): the save, the drop
// file, and the game started in place of the editor.
#include "program/program.h"

namespace velk {

// Player editor key P. Returns when declined or when no drop file exists;
// otherwise throws StartGameRequest after saving and writing the drop file.
void PlayAsCurrentPlayer(Program& p);
// Checks that the game can be started (53 missing, 75 not startable) and
// throws StartGameRequest.
[[noreturn]] void StartGameInPlace(Program& p);

}  // namespace velk
