#pragma once
// The player editor's key !: a player leaves the roster in memory; the save
// writes the roster and purges the player's messages (message_file.h).
#include "program/program.h"

namespace velk {

// Key ! of the player editor: the player leaves the roster in memory, and
// its alias is remembered for the purge when the deletion is saved.
void DeletePlayer(Program& p);

}  // namespace velk
