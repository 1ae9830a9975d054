#include "shell/command_line.h"

#include <cstdio>
#include <cstring>
#include <string_view>

namespace velk {

namespace {
const char* const Usage =
    "Usage: velkedit [--charset cp437|utf-8|ascii]\n"
    "       velkedit --help | --version\n"
    "\n"
    "The sysop's editor for the VELK game: edits the player roster, monster\n"
    "names, fights per day, locked baud rate and FOSSIL switch, resets the\n"
    "game, writes the BBS batch file and starts the game as a player.\n"
    "Run it in the game's directory; it works on the files found there.\n"
    "\n"
    "  --charset SET  the terminal's character set: cp437 (BBS clients that\n"
    "                 show code page 437), utf-8 or ascii; by default the\n"
    "                 locale's, and cp437 for BBS client types (TERM=ansi,\n"
    "                 syncterm ...) outside a UTF-8 locale\n"
    "\n"
    "See velkedit(1) for the manual.\n";

bool IsCharset(std::string_view value) { return value == "cp437" || value == "utf-8" || value == "ascii"; }
}  // namespace

int HandleCommandLine(int argc, char** argv, CommandLine& options) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(Usage, stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("velkedit %s\n", VELK_VERSION);
    return 0;
  }
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    std::string_view value;
    if (arg == "--charset" && i + 1 < argc) {
      value = argv[++i];
    } else if (arg.rfind("--charset=", 0) == 0) {
      value = arg.substr(std::strlen("--charset="));
    }
    if (!IsCharset(value) || !options.charset.empty()) {
      std::fputs(Usage, stderr);
      return 2;
    }
    options.charset = std::string(value);
  }
  return -1;
}

}  // namespace velk
