#pragma once
// fights.dat as the save writes it: the forest and player fights per day,
// and their merge with a change another program made on disk. Reading it is
// settings_files.h's, with the other settings files.
#include <string>

#include "program/merge.h"
#include "program/program.h"

namespace velk {

class RecordWriter;

// fights.dat's line as it is written.
void FormatFightsFile(const Settings& s, RecordWriter& out);
void WriteFightsFile(Program& p);
// Merges the fights in memory with `disk`, the bytes another program left
// in fights.dat (or that it wrote where there was none).
MergeReport MergeFightsFile(Program& p, const std::string& disk, const AskKeepOurs& ask);

}  // namespace velk
