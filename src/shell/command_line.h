#pragma once

namespace velk {

// --help and --version answer without touching the terminal or any file;
// any other argument is a usage error (status 2). Returns the exit status,
// or -1 when there are no arguments and the editor should start.
int HandleCommandLine(int argc, char** argv);

}  // namespace velk
