#pragma once
// A save or a screen that cannot go on (a file that cannot be read or
// written, memory that runs out) is a setback, not the end of the session:
// it is reported below the screen and the sysop is back where the step
// began, with every edit in memory, free to save again or quit without
// saving. What a save wrote before it failed counts as written: each file
// is remembered as written the moment it is renamed in.
#include <functional>

#include "program/program.h"

namespace velk {

// Runs `step`; false, after the report and a key, when it failed with a
// FatalError or ran out of memory, and false at once when the sysop
// cancelled a save (SaveCancelled). Every other way out passes through.
bool RunOrReport(Program& p, const std::function<void()>& step);

}  // namespace velk
