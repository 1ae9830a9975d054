#pragma once
#include <functional>

#include "program/program.h"

namespace velk {

// Main-menu key R. Never returns: throws RestartRequest (or FatalError).
[[noreturn]] void RunCompleteReset(Program& p);

// The reset's work: deletes the game's state files and makes an empty
// player file. `done` is called after each listed name with how many files
// of that name (in any letter case) were deleted, and what other kind of
// entry still stands at it (a directory, a FIFO...; null when none).
void DeleteGameState(Program& p, const std::function<void(const char* name, int deleted, const char* left)>& done);

}  // namespace velk
