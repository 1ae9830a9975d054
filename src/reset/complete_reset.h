#pragma once
// The complete reset (main-menu key R and the reset command): the game's
// state files deleted, an empty roster, a fresh start.
#include <functional>
#include <optional>
#include <string>

#include "program/program.h"

namespace velk {

// Main-menu key R. Declined or done, throws RestartRequest; returns only
// after reporting a reset that stopped part of the way.
void RunCompleteReset(Program& p);

// The reset's work: deletes the game's state files and makes an empty
// player file. `done` is called after each listed name with how many files
// of that name (in any letter case) were deleted, and what other kind of
// entry still stands at it (a directory, a FIFO...; null when none). What was
// deleted goes to the change log; the line for the sysop comes back when it
// could not.
std::optional<std::string> DeleteGameState(
    Program& p, const std::function<void(const char* name, int deleted, const char* left)>& done);

}  // namespace velk
