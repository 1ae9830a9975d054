#pragma once
#include <string>
#include <vector>

#include "program/program.h"

namespace velk {

// Key ! of the player editor: the player leaves the roster in memory, and
// its alias is remembered for the purge when the deletion is saved.
void DeletePlayer(Program& p);

// Rewrites messages.dat without the messages addressed to any of `aliases`,
// in one pass.
void PurgePlayerMessages(Program& p, const std::vector<std::string>& aliases);

// After player.dat was saved: the messages of every player it no longer
// holds (Program::messagesToPurge) go from messages.dat (none to purge
// without a message file). A purge that fails leaves them to the next save.
void PurgeDeletedPlayers(Program& p);

}  // namespace velk
