#include "shell/command_line.h"

#include <cstdio>
#include <cstring>

namespace velk {

namespace {
const char* const Usage =
    "Usage: velkedit [--help | --version]\n"
    "\n"
    "The sysop's editor for the VELK game: edits the player roster, monster\n"
    "names, fights per day, locked baud rate and FOSSIL switch, resets the\n"
    "game, writes the BBS batch file and starts the game as a player.\n"
    "Run it in the game's directory; it works on the files found there.\n"
    "See velkedit(1) for the manual.\n";
}  // namespace

int HandleCommandLine(int argc, char** argv) {
  if (argc <= 1) return -1;
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(Usage, stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("velkedit %s\n", VELK_VERSION);
    return 0;
  }
  std::fputs(Usage, stderr);
  return 2;
}

}  // namespace velk
