#pragma once
// The ways a run ends besides a fatal error (FatalError). Each is thrown from
// the routine that decides it and handled once, in RunEditor / main.
#include <filesystem>

namespace velk {

// The quit dialogue ended the program (after saving or not).
struct QuitRequest {};

// The complete reset: start over from start-up on a fresh Program.
struct RestartRequest {};

// Start the game in place of this program: main restores the terminal and
// replaces the process with `executable`, run in `directory`.
struct StartGameRequest {
  std::filesystem::path executable;
  std::filesystem::path directory;
};

}  // namespace velk
