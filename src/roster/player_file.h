#pragma once
// player.dat: the roster read, written and merged with a change another
// program made on disk.
#include <sys/stat.h>

#include "program/merge.h"
#include "program/program.h"
#include "recordfile/record_reader.h"

namespace velk {

class RecordWriter;

// Writes a player file of no players. With `like`, the file gets that
// owner, group and mode (the reset's, of the file it deleted); otherwise
// those of the file it replaces, or of a new file.
void CreateEmptyPlayerFile(Program& p, const struct stat* like = nullptr);
void LoadRoster(Program& p);
// The roster as `in` holds it, from its first line; replaces `r` (but not
// the current player). A count outside 0..908 is error 9.
void ReadRoster(RecordReader& in, PlayerRoster& r);
// The roster `r` as the file holds it.
void WriteRoster(const PlayerRoster& r, RecordWriter& out);
void SaveRoster(Program& p);

// Merges the roster in memory with `disk`, the bytes another program left
// in player.dat since the run last read or wrote it.
MergeReport MergeRosterFile(Program& p, const std::string& disk, const AskKeepOurs& ask);

// Merges into the roster in memory, which player.dat holds as this run last
// wrote it, what another program wrote into a replaced player.dat since it
// held `was`: `now` is what it holds now.
MergeReport MergeRosterLate(Program& p, const KnownFile& was, const std::string& now, const AskKeepOurs& ask);

}  // namespace velk
