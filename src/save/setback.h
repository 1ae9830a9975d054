#pragma once
// A save or a screen that cannot go on (a file that cannot be read or
// written, memory that runs out) is a setback, not the end of the session:
// it is reported below the screen and the sysop is back where the step
// began, with every edit in memory, free to save again or quit without
// saving. What a save wrote before it failed counts as written: each file
// is remembered as written the moment it is renamed in.
#include <functional>
#include <string_view>

#include "program/program.h"

namespace velk {

// What the report says after the error, as true for the step that failed.
// Each starts "Nothing is lost", the words the sysop and the scripts look for.
inline constexpr std::string_view AfterFailedSave =
    "Nothing is lost: your changes are kept. Save again, or quit without saving.";
// No file was written: a screen that could not load its file, a batch file
// that could not be written.
inline constexpr std::string_view AfterFailedCommand = "Nothing is lost: nothing was changed, your edits are kept.";
// The save went through; what came after it did not.
inline constexpr std::string_view AfterSavedThenFailed =
    "Nothing is lost: your changes were saved; the game was not started.";

// Runs `step`; false, after the report (the error, then `afterwards`) and a
// key, when it failed with a FatalError or ran out of memory, and false at
// once when the sysop cancelled a save (SaveCancelled). Every other way out
// passes through.
bool RunOrReport(Program& p, const std::function<void()>& step, std::string_view afterwards = AfterFailedSave);

}  // namespace velk
