#pragma once
// locked.dat as the save writes it: the locked baud rate and the FOSSIL
// switch, when the file is due, and their merge with a change another
// program made on disk. Reading it is settings_files.h's.
#include <string>

#include "program/merge.h"
#include "program/program.h"

namespace velk {

class RecordWriter;

// locked.dat is written when a rate is set, or when the rate is 0 and the
// file exists; otherwise it is left alone.
bool LockedFileDue(const Program& p);
// locked.dat's lines as they are written.
void FormatLockedFile(const Settings& s, RecordWriter& out);
// Writes locked.dat; SaveAll calls it only when LockedFileDue.
void WriteLockedFile(Program& p);
// Merges the two values in memory with `disk`, the bytes another program
// left in locked.dat (or that it wrote where there was none).
MergeReport MergeLockedFile(Program& p, const std::string& disk, const AskKeepOurs& ask);

}  // namespace velk
