#pragma once
#include "program/program.h"
#include "recordfile/record_reader.h"

namespace velk {

void CreateEmptyPlayerFile(Program& p);
void LoadRoster(Program& p);
// The roster as `in` holds it, from its first line; replaces `r` (but not
// the current player). A count outside 0..908 is error 9.
void ReadRoster(RecordReader& in, PlayerRoster& r);
void SaveRoster(Program& p);

}  // namespace velk
