#include "monsters/monster_file.h"

#include <cmath>
#include <utility>

#include "base/data_file_names.h"
#include "base/fatal_error.h"
#include "base/number_text.h"
#include "program/known_files.h"
#include "recordfile/record_writer.h"

namespace velk {

namespace {

constexpr const char* MonsterFile = MonsterFileName;

// Monster m is listed while m is not above the count (a float, as read).
bool Listed(long m, float count) { return static_cast<double>(m) <= count; }

// How many monsters a count lists: its whole part, none below 1.
double ListedBy(float count) { return count >= 1 ? std::floor(static_cast<double>(count)) : 0; }

// The count as the file will hold it. Seven digits round a count just below
// a whole number (2.9999998) up to it (3), which would list a monster the
// file does not hold and shift every later field; such a count is written
// as the whole number of monsters it lists.
float CountToWrite(float count) {
  const float readBack = ToSingle(TextToNumber(NumberText(count, SingleDigits)));
  return ListedBy(readBack) == ListedBy(count) ? count : static_cast<float>(ListedBy(count));
}

}  // namespace

void ReadMonsterFile(RecordReader& in, MonsterTable& t) {
  for (int level = 1; level <= MonsterLevelCount; ++level) {
    MonsterLevel& l = t.levels[level];
    l.count = ToSingle(in.ReadNumberField());
    // A count above the usual 20 grows the level one slot at a time, so a
    // huge count in a short file ends in "input past end" before it can
    // exhaust memory. A fractional count lists its whole monsters only.
    for (long m = 1; Listed(m, l.count); ++m) {
      if (static_cast<size_t>(m) >= l.monsters.size()) l.monsters.emplace_back();
      Monster& monster = l.monsters[static_cast<size_t>(m)];
      monster.text[1] = in.ReadLineField();
      monster.number[1] = ToSingle(in.ReadNumberField());
      monster.text[2] = in.ReadLineField();
      monster.number[2] = ToSingle(in.ReadNumberField());
      monster.number[3] = ToSingle(in.ReadNumberField());
      monster.text[3] = in.ReadLineField();
      monster.number[4] = ToSingle(in.ReadNumberField());
      monster.number[5] = ToSingle(in.ReadNumberField());
    }
  }
}

void WriteMonsters(const MonsterTable& t, RecordWriter& out) {
  for (int level = 1; level <= MonsterLevelCount; ++level) {
    const MonsterLevel& l = t.levels[level];
    out.WriteNumberLine(CountToWrite(l.count), SingleDigits);
    for (long m = 1; Listed(m, l.count); ++m) {
      // Loading sized every level for its count; a count without its
      // monsters would write a file the game cannot read back.
      if (static_cast<size_t>(m) >= l.monsters.size()) {
        ThrowFatal(SubscriptOutOfRange, "write the monster file", MonsterFile);
      }
      const Monster& monster = l.monsters[static_cast<size_t>(m)];
      out.WriteTextLine(monster.text[1]);
      out.WriteNumberLine(monster.number[1], SingleDigits);
      out.WriteTextLine(monster.text[2]);
      out.WriteNumberLine(monster.number[2], SingleDigits);
      out.WriteNumberLine(monster.number[3], SingleDigits);
      out.WriteTextLine(monster.text[3]);
      out.WriteNumberLine(monster.number[4], SingleDigits);
      out.WriteNumberLine(monster.number[5], SingleDigits);
    }
  }
}

// Whatever follows level 10 is not ours and is dropped on the next save.
// A file that does not load leaves the table as it was.
void LoadMonsterFile(Program& p) {
  ReadKnownFile(p, MonsterFile, [&](RecordReader& in) {
    MonsterTable read;  // a read that fails part-way leaves nothing behind
    ReadMonsterFile(in, read);
    p.monsters = std::move(read);
  });
}

void SaveMonsterFile(Program& p) {
  WriteKnownFile(p, MonsterFile, [&](RecordWriter& out) { WriteMonsters(p.monsters, out); });
}

MergeReport MergeMonsterFile(Program& p, const std::string& disk, const AskKeepOurs& ask) {
  MonsterTable base, onDisk;
  ReadMonsterFile(*ReaderOver(p, MonsterFile, disk), onDisk);
  const KnownFile& known = p.knownFiles[MonsterFile];
  if (known.exists) ReadMonsterFile(*ReaderOver(p, MonsterFile, known.bytes), base);
  MergeReport report;
  for (int level = 1; level <= MonsterLevelCount; ++level) {
    const MonsterLevel& was = base.levels[level];
    const MonsterLevel& ours = p.monsters.levels[level];
    MonsterLevel& theirs = onDisk.levels[level];
    const int there = ListedMonsters(theirs);
    for (int m = 1; m <= ListedMonsters(was); ++m) {
      const std::string& name = ours.monsters[m].text[MonsterName];
      const std::string& wasName = was.monsters[m].text[MonsterName];
      if (m > there) {
        if (name != wasName)
          report.notes.push_back("Monster " + std::to_string(m) + " of level " + std::to_string(level) +
                                 " is gone from monster.dat on disk: its new name is not saved.");
        continue;
      }
      Monster& monster = theirs.monsters[m];
      if (monster.text != was.monsters[m].text || monster.number != was.monsters[m].number) ++report.changedThere;
      monster.text[MonsterName] = MergeValue(wasName, name, std::string(monster.text[MonsterName]), ask, [&] {
        return Conflict{"Monster " + std::to_string(m) + " of level " + std::to_string(level), "Name", name,
                        monster.text[MonsterName]};
      });
    }
    if (there != ListedMonsters(was)) ++report.changedThere;
  }
  // The levels are the merge's; the editor's place in them stays.
  p.monsters.levels = std::move(onDisk.levels);
  return report;
}

}  // namespace velk
