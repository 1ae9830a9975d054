#pragma once
// monster.dat: its ten level blocks read, written and merged with a change
// another program made on disk.
#include "program/merge.h"
#include "program/program.h"
#include "recordfile/record_reader.h"

namespace velk {

class RecordWriter;

void LoadMonsterFile(Program& p);
// The ten level blocks as `in` holds them, from its first line, into `t`;
// whatever follows level 10 is left unread.
void ReadMonsterFile(RecordReader& in, MonsterTable& t);
// The ten level blocks of `t` as the file holds them.
void WriteMonsters(const MonsterTable& t, RecordWriter& out);
void SaveMonsterFile(Program& p);

// Merges the monster table in memory with `disk`, the bytes another program
// left in monster.dat since the run last read or wrote it. Monsters are
// matched by level and place; only names can differ in memory.
MergeReport MergeMonsterFile(Program& p, const std::string& disk, const AskKeepOurs& ask);

}  // namespace velk
