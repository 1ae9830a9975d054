#pragma once
#include "program/merge.h"
#include "program/program.h"
#include "recordfile/record_reader.h"

namespace velk {

class RecordWriter;

void CreateEmptyPlayerFile(Program& p);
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
