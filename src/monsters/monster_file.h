#pragma once
#include "program/merge.h"
#include "program/program.h"

namespace velk {

class RecordReader;
class RecordWriter;

void LoadMonsterFile(Program& p);
void SaveMonsterFile(Program& p);

// The monster file's form: ten level blocks read into `t` and written from it.
void ReadMonsters(RecordReader& in, MonsterTable& t);
void WriteMonsters(const MonsterTable& t, RecordWriter& out);

// Merges the monster table in memory with `disk`, the bytes another program
// left in monster.dat since the run last read or wrote it. Monsters are
// matched by level and place; only names can differ in memory.
MergeReport MergeMonsterFile(Program& p, const std::string& disk, const AskKeepOurs& ask);

}  // namespace velk
