#pragma once
// The batch file wizard (main-menu key U): asks for the BBS's paths and
// writes velk2.bat, which the BBS runs to start the game on a node.
#include "program/program.h"

namespace velk {

constexpr const char* BatchFileName = "velk2.bat";

void RunBatchFileWizard(Program& p);

}  // namespace velk
