#pragma once
// Start-up: the settings and the roster read, a hung-up session's unsaved
// changes offered, then the main loop, for one Program at a time.
#include <filesystem>

#include "catalogue/file_catalogue.h"  // LoadSettings, the start-up before the roster
#include "program/program.h"

namespace velk {

// Start-up (LoadSettings, LoadRoster, the offer of unsaved changes) and the
// main loop, for one Program.
// Returns never; ends by throwing QuitRequest, RestartRequest,
// StartGameRequest or FatalError.
[[noreturn]] void RunProgram(Program& p);

// Runs the editor in `dir` until it ends; restarts on RestartRequest with a
// fresh Program each time. Lets QuitRequest, StartGameRequest and FatalError
// through to the caller, and TerminalHangUp once the session's unsaved
// changes are in its recovery file.
[[noreturn]] void RunEditor(Console& console, const std::filesystem::path& dir, const Platform& platform);

}  // namespace velk
