#pragma once
// The command line. With no command the editor opens on the game directory;
// the commands for scripts (export, import, check, reset, restore, log) do their
// work without the screen. -C DIR names the game directory for all of them.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace velk {

struct CommandLine {
  // 0 or more: the program ends at once with this status (--help, --version,
  // a usage error, whose text has been printed already).
  int exitStatus = -1;
  // -C DIR; empty for the current directory.
  std::filesystem::path gameDir;
  // The command given, run in the game directory; empty for the editor.
  std::function<int()> command;
  // --charset for the editor: "cp437", "utf-8" or "ascii"; empty: from the
  // locale.
  std::string charset;
  // --door FILE: the drop file of a BBS call; empty: no door session.
  std::filesystem::path door;
  std::optional<int> doorLevel;  // --door-level N
  double idleMinutes = 5;        // --idle MINUTES, in a door session
};

// Parses the arguments without touching the terminal or any file.
CommandLine ParseCommandLine(int argc, const char* const* argv);

}  // namespace velk
