#pragma once
// A session's unsaved changes taken out of memory when it ends without a
// save (a hang-up), and put back into a later session through the same
// merge as a save, so what the game changed meanwhile is kept.
#include <string>

#include "program/merge.h"
#include "program/program.h"
#include "recovery/unsaved_file.h"

namespace velk {

// The changes of `p` not yet saved, against the files as it loaded them;
// no files when there are none. `reason` says how the session ended.
UnsavedChanges CaptureUnsaved(Program& p, const std::string& reason);

// How many values the changes hold, as the change log would count them.
int CountUnsavedValues(const UnsavedChanges& u);

// Puts the changes into `p` (just started, the files as on disk now) as
// unsaved edits: each file merged with what is on disk, `ask` deciding a
// value both changed. Memory then holds the merge, ready to be saved.
MergeReport ApplyUnsaved(Program& p, const UnsavedChanges& u, const AskKeepOurs& ask);

// The real user id whose recovery files this process reads and writes.
long UnsavedUser();

}  // namespace velk
