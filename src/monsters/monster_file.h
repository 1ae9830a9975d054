#pragma once
#include "program/program.h"
#include "recordfile/record_reader.h"

namespace velk {

void LoadMonsterFile(Program& p);
// The ten level blocks as `in` holds them, from its first line, into `t`;
// whatever follows level 10 is left unread.
void ReadMonsterFile(RecordReader& in, MonsterTable& t);
void SaveMonsterFile(Program& p);

}  // namespace velk
