#pragma once
#include <string>

namespace velk {

struct CommandLine {
  std::string charset;   // --charset: "cp437", "utf-8", "ascii"; empty: from the locale
};

// --help and --version answer without touching the terminal or any file;
// anything else but --charset is a usage error (status 2). Returns the exit
// status, or -1 when the editor should start with `options`.
int HandleCommandLine(int argc, char** argv, CommandLine& options);

}  // namespace velk
