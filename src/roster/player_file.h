#pragma once
#include "program/merge.h"
#include "program/program.h"

namespace velk {

class RecordReader;
class RecordWriter;

void CreateEmptyPlayerFile(Program& p);
void LoadRoster(Program& p);
void SaveRoster(Program& p);

// The player file's form: read into `r` (replacing it; a count outside
// 0-908 is error 9) and written from it.
void ReadRoster(RecordReader& in, PlayerRoster& r);
void WriteRoster(const PlayerRoster& r, RecordWriter& out);

// Merges the roster in memory with `disk`, the bytes another program left
// in player.dat since the run last read or wrote it.
MergeReport MergeRosterFile(Program& p, const std::string& disk, const AskKeepOurs& ask);

}  // namespace velk
