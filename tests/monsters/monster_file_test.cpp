#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include "base/fatal_error.h"
#include "monsters/monster_editor.h"
#include "monsters/monster_file.h"
#include "monsters/monster_fixture.h"
#include "program/exits.h"
#include "save/save.h"
#include "shell/startup.h"
#include "support/test_support.h"

namespace velk::test {
namespace {

// Opens the editor, leaves it at once and saves as the quit dialogue does.
void OpenLeaveAndSave(Harness& h) {
  h.keys.Type("q");
  RunMonsterEditor(h.program);
  SaveAll(h.program);
}

TEST(MonsterFile, OddNumberFormsAndCountsComeBackInNormalForm) {
  Harness h;
  // Level 1: two monsters, numbers in every form the file may hold.
  std::string in = CrLf({"2", "Goblin", "25", "club", "007", "+3", "grunts", "16777217", "-5", "Orc", "1.50", "axe",
                         "0.05", "  42  ", "", "1E3", "12345678"});
  std::string out = CrLf({" 2 ", "Goblin", " 25 ", "club", " 7 ", " 3 ", "grunts", " 1.677722E+7 ", "-5 ", "Orc",
                          " 1.5 ", "axe", " .05 ", " 42 ", "", " 1000 ", " 1.234568E+7 "});
  // Level 2: none; level 3: a fraction lists three; level 4: a negative
  // count lists none; an empty count line reads as 0.
  in += CrLf({"0", "3.5"}) + MonsterLines("a", 1) + MonsterLines("b", 2) + MonsterLines("c", 3);
  out += CrLf({" 0 ", " 3.5 "}) + MonsterLines("a", 1) + MonsterLines("b", 2) + MonsterLines("c", 3);
  in += CrLf({"-2", ""});
  out += CrLf({"-2 ", " 0 "});
  // Level 6: values beyond single precision and other forms.
  in += CrLf({"1", "Huge", "1E+39", "", "-1D+39", ".1", "", "-.5", "&H10"});
  out += CrLf({" 1 ", "Huge", " 3.402823E+38 ", "", "-3.402823E+38 ", " .1 ", "", "-.5 ", " 16 "});
  for (int level = 7; level <= 9; ++level) {
    in += CrLf({"0"});
    out += CrLf({" 0 "});
  }
  in += CrLf({" 1 "}) + MonsterLines("Dragon", 9) + CrLf({"left over", " 7 "});
  out += CrLf({" 1 "}) + MonsterLines("Dragon", 9);
  WriteBytes(h.File("monster.dat"), in);

  OpenLeaveAndSave(h);
  EXPECT_EQ(ReadBytes(h.File("monster.dat")), out);
  EXPECT_EQ(h.program.monsters.levels[3].count, 3.5f);
  EXPECT_EQ(h.program.monsters.levels[1].monsters[1].number[5], -5.0f);
  EXPECT_EQ(h.program.monsters.levels[1].monsters[1].number[4], 16777216.0f);
}

// Found while fuzzing the monster file: a count just below a whole number
// was written rounded up to it, so the saved file listed one monster more
// than it held and could not be read back.
TEST(MonsterFile, CountJustBelowAWholeNumberIsWrittenAsTheMonstersItLists) {
  const struct {
    const char* count;
    int listed;
    const char* written;
  } cases[] = {{"2.9999998", 2, " 2 "},
               {"1.9999999", 1, " 1 "},
               {"20.999999", 20, " 20 "},
               {"2.99999", 2, " 2.99999 "},
               {"3.0000002", 3, " 3 "}};
  for (const auto& c : cases) {
    Harness h;
    std::string in = CrLf({c.count});
    for (int m = 1; m <= c.listed; ++m) in += MonsterLines(FixtureName(1, m), m);
    in += NormalMonsterFile({0, 1, 0, 0, 0, 0, 0, 0, 0, 2}).substr(5);
    WriteBytes(h.File("monster.dat"), in);
    OpenLeaveAndSave(h);
    const std::string saved = ReadBytes(h.File("monster.dat"));
    EXPECT_EQ(saved.substr(0, saved.find('\r')), c.written) << c.count;
    EXPECT_EQ(saved.substr(saved.find('\n') + 1), in.substr(in.find('\n') + 1)) << c.count;

    Harness again;
    WriteBytes(again.File("monster.dat"), saved);
    OpenLeaveAndSave(again);
    EXPECT_EQ(ReadBytes(again.File("monster.dat")), saved) << c.count;
  }
}

TEST(MonsterFile, NormalFileIsRewrittenToTheSameBytes) {
  Harness h;
  const std::string file = NormalMonsterFile({5, 12, 0, 20, 1, 7, 3, 14, 9, 2});
  WriteBytes(h.File("monster.dat"), file);
  OpenLeaveAndSave(h);
  EXPECT_EQ(ReadBytes(h.File("monster.dat")), file);
}

TEST(MonsterFile, TextsComeBackByteForByte) {
  Harness h;
  const std::string odd[] = {
      "Big, \"Bad\" Wolf",          "  leading and trailing  ", "\"", ",", "tab\there", std::string("nul\0byte", 8),
      "bell\a and lone\nline feed", "\xB0\xB1\xB2 \xFF",        "",
  };
  std::string file = " 3 \r\n";
  file += odd[0] + "\r\n 1 \r\n" + odd[1] + "\r\n 2 \r\n 3 \r\n" + odd[2] + "\r\n 4 \r\n 5 \r\n";
  file += odd[3] + "\r\n 1 \r\n" + odd[4] + "\r\n 2 \r\n 3 \r\n" + odd[5] + "\r\n 4 \r\n 5 \r\n";
  file += odd[6] + "\r\n 1 \r\n" + odd[7] + "\r\n 2 \r\n 3 \r\n" + odd[8] + "\r\n 4 \r\n 5 \r\n";
  for (int level = 2; level <= 10; ++level) file += " 0 \r\n";
  WriteBytes(h.File("monster.dat"), file);
  OpenLeaveAndSave(h);
  EXPECT_EQ(ReadBytes(h.File("monster.dat")), file);
  const MonsterLevel& level = h.program.monsters.levels[1];
  EXPECT_EQ(level.monsters[1].text[1], odd[0]);
  EXPECT_EQ(level.monsters[2].text[3], odd[5]);
  EXPECT_EQ(level.monsters[3].text[1], odd[6]);
}

TEST(MonsterFile, CountAboveTwentyKeepsEveryMonster) {
  Harness h;
  const std::string file = NormalMonsterFile({23, 0, 0, 0, 0, 0, 0, 0, 0, 25});
  WriteBytes(h.File("monster.dat"), file);
  OpenLeaveAndSave(h);
  EXPECT_EQ(ReadBytes(h.File("monster.dat")), file);
  EXPECT_EQ(h.program.monsters.levels[10].monsters.size(), 26u);
  EXPECT_EQ(h.program.monsters.levels[10].monsters[25].text[1], "L10 Monster 25");
}

// A monster.dat that does not load at M is reported below the menu; the
// sysop is back on it with every change kept, and a save writes those
// changes and nothing of the monster file.
TEST(MonsterFile, OneThatDoesNotLoadIsReportedAndTheSessionGoesOn) {
  const struct {
    const char* what;
    std::optional<std::string> file;
    bool sparse;  // the file then grows to 4 GiB without taking any disk
    const char* error;
  } cases[] = {
      {"missing", std::nullopt, false, "Error 53 (File not found) in open for reading"},
      {"empty", "", false, "Error 62 (Input past end of file) in read"},
      {"three levels only", " 0 \r\n 0 \r\n 0 \r\n", false, "Error 62"},
      {"cut inside a monster", NormalMonsterFile({2, 0, 0, 0, 0, 0, 0, 0, 0, 1}).substr(0, 30), false, "Error 62"},
      {"a Ctrl-Z ends it", std::string(" 1 \r\nName\r\n 5 \r\n\x1A") + NormalMonsterFile({}), false, "Error 62"},
      {"a sparse file of 4 GiB", NormalMonsterFile({}), true,
       "Error 7 (Out of memory) in read (larger than its limit of 4 MiB)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Harness h;
    WriteBytes(h.File("player.dat"), " 0 \r\n");
    WriteBytes(h.File("locked.dat"), " 0 \r\n 0 \r\n");
    if (c.file) WriteBytes(h.File("monster.dat"), *c.file);
    if (c.sparse) fs::resize_file(h.File("monster.dat"), 4ull << 30);
    // F switches FOSSIL on; M fails; a key; M fails again the same way; Q Y.
    h.keys.Type("fm mxqy");
    EXPECT_THROW(RunProgram(h.program), QuitRequest);
    EXPECT_EQ(h.keys.Remaining(), 0u);
    const Screen& failed = h.log.shown[2];  // the screen at the key after M
    bool said = false;
    for (int r = 1; r <= ScreenRows; ++r) said = said || Trimmed(failed, r).find(c.error) != std::string::npos;
    EXPECT_TRUE(said) << Trimmed(failed, 16) << "|" << Trimmed(failed, 17);
    EXPECT_EQ(Trimmed(h.log.shown[3], 2), Trimmed(h.log.shown[0], 2));  // back on the main menu
    EXPECT_EQ(ReadBytes(h.File("locked.dat")), " 0 \r\n 1 \r\n");
    if (c.sparse) {
      EXPECT_EQ(fs::file_size(h.File("monster.dat")), 4ull << 30);
    } else if (c.file) {
      EXPECT_EQ(ReadBytes(h.File("monster.dat")), *c.file);
    } else {
      EXPECT_FALSE(fs::exists(h.File("monster.dat")));
    }
  }
}

TEST(MonsterFile, NotReadAtStartUpNorWrittenWhenTheEditorWasNeverOpened) {
  Harness h;
  WriteBytes(h.File("player.dat"), " 0 \r\n");
  // Not a valid monster file: reading it would stop the program.
  WriteBytes(h.File("monster.dat"), "7\r\n");
  auto before = fs::last_write_time(h.File("monster.dat"));
  h.keys.Type("l19200\rqy");  // a change, then quit and save
  EXPECT_THROW(RunProgram(h.program), QuitRequest);
  EXPECT_EQ(ReadBytes(h.File("locked.dat")), " 19200 \r\n 0 \r\n");
  EXPECT_EQ(ReadBytes(h.File("monster.dat")), "7\r\n");
  EXPECT_EQ(fs::last_write_time(h.File("monster.dat")), before);
  EXPECT_FALSE(h.program.flags.monstersDirty);
}

TEST(MonsterFile, ReadOnceAndKeptAcrossOpenings) {
  Harness h;
  const std::string file = NormalMonsterFile({3, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  WriteBytes(h.File("monster.dat"), file);
  h.keys.Type("eFirst\rq");
  RunMonsterEditor(h.program);
  // The second opening must not need the file any more.
  fs::remove(h.File("monster.dat"));
  h.keys.Add(DownKey());
  h.keys.Type("eSecond\rq");
  RunMonsterEditor(h.program);
  EXPECT_EQ(h.keys.Remaining(), 0u);
  // Written directly: SaveAll would first ask whether to overwrite the file
  // that vanished.
  SaveMonsterFile(h.program);

  std::string expected = file;
  for (auto [from, to] : {std::pair{"L1 Monster 1", "First"}, std::pair{"L1 Monster 2", "Second"}}) {
    const std::string line = std::string("\r\n") + from + "\r\n";
    expected.replace(expected.find(line), line.size(), std::string("\r\n") + to + "\r\n");
  }
  EXPECT_EQ(ReadBytes(h.File("monster.dat")), expected);
}

}  // namespace
}  // namespace velk::test
