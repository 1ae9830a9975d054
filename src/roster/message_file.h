#pragma once
// messages.dat as the save purges it: the messages of the players deleted
// go in one pass of the streaming purge (message_purge.h), beside a game
// that may append meanwhile.
#include <cstdint>
#include <string>
#include <vector>

#include "program/program.h"

namespace velk {

// What a purge took out of messages.dat.
struct MessagesPurged {
  bool done = false;
  uintmax_t sizeBefore = 0, sizeAfter = 0;  // in bytes
  long linesTaken = 0;
};

// Rewrites messages.dat without the messages addressed to any of `aliases`,
// in one pass; then adds what the game appended to the old file meanwhile
// (late_messages.h). Returns what the sysop is told of appends that could
// not be added; `purged`, when given, gets what the purge took out.
std::vector<std::string> PurgePlayerMessages(Program& p, const std::vector<std::string>& aliases,
                                             MessagesPurged* purged = nullptr);

// After player.dat was saved: the messages of every player it no longer
// holds (Program::messagesToPurge) go from messages.dat (none to purge
// without a message file), and what the game appended to the message files
// replaced before is added. A purge that fails leaves them to the next save.
std::vector<std::string> PurgeDeletedPlayers(Program& p, MessagesPurged* purged = nullptr);

}  // namespace velk
