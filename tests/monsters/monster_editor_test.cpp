/*
 * Drives the monster editor with queued keys and compares the screens it drew, the names in memory
 * and the file a save writes. A test builds the harness, which puts a monster file on disk, queues
 * keys ending in q, and calls Run before it looks at the results. The log keeps one screen per key
 * read, taken as the editor asks for that key, so shown[0] is the opening screen and shown[n] has
 * the effect of the first n keys. The list starts at row 10, which puts monster m of a short level
 * on row 9 + m.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "monsters/monster_editor.h"
#include "monsters/monster_fixture.h"
#include "save/save.h"
#include "support/test_support.h"

namespace velk::test {
namespace {

// The monster editor's rig: a monster file with the given counts.
struct MonsterHarness : Harness {
  // The file has to be on disk before Run, since the editor reads it on opening.
  explicit MonsterHarness(const std::array<int, 10>& counts) {
    WriteBytes(File("monster.dat"), NormalMonsterFile(counts));
  }
  // Runs the editor on the keys, which must end it with Q.
  void Run() {
    RunMonsterEditor(program);
    // A key left over means the editor ended early, so the screens a test picks by index would not
    // be the ones it means.
    EXPECT_EQ(keys.Remaining(), 0u);
  }
  // Adds the whole string as a single key, which the two-character codes of extended keys need;
  // Type makes a key of each character.
  void Key(const std::string& key) { keys.Add(key); }
  void Type(std::string_view typed) { keys.Type(typed); }
  // Levels and monsters count from 1 as in the file, but slot 0 exists too and one test below
  // renames it.
  const std::string& Name(int level, int m) const {
    return program.monsters.levels[level].monsters[m].text[MonsterName];
  }
  // Goes through a real save and reads the file back, so it belongs after Run. A name in a slot
  // past the level's count does not show up here.
  std::string Saved() {
    SaveAll(program);
    return ReadBytes(File("monster.dat"));
  }
};

const std::string Note = "     (Edit MONSTER.DAT to change the other monster attributes)";

// Both prefixes are five wide, so the name starts in column 6 with or without the marker.
std::string Listed(int level, int m, bool marked = false) {
  return (marked ? "   - " : "     ") + FixtureName(level, m);
}

TEST(MonsterEditorScreen, ShortLevelRowsAndColours) {
  MonsterHarness rig({3, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  rig.Type("q");
  rig.Run();
  ASSERT_EQ(rig.log.shown.size(), 1u);
  const Screen& s = rig.log.shown[0];
  const std::vector<std::string> rows = {
      "",
      "                   Velkmoor Monster Editor",
      "",
      "",
      "  E) Edit monster # 1",
      "     (U and D arrows)",
      "  Level of Monsters: 1",
      "     (R and L arrows)",
      "  Q) Quit",
      Listed(1, 1, true),
      Listed(1, 2),
      Listed(1, 3),
      Note,
  };
  // Going on to row 25 instead of stopping at the end of rows also proves that nothing is drawn
  // below the note.
  for (int r = 1; r <= 25; ++r) {
    EXPECT_EQ(Trimmed(s, r), r <= static_cast<int>(rows.size()) ? rows[r - 1] : "") << "row " << r;
  }
  // The blank before a number has the number's colour: in row 5 the # in column 19 is 3, while the
  // blank in column 20 and the digit in column 21 are 15.
  struct {
    int row, column, color;
  } colors[] = {
      {2, 20, 13},  // title
      {5, 3, 11},  {5, 4, 7},    {5, 5, 7},   {5, 6, 3},   {5, 19, 3},
      {5, 20, 15}, {5, 21, 15},  {6, 6, 7},  // arrows hint
      {7, 3, 3},   {7, 20, 3},   {7, 21, 15}, {7, 22, 15}, {8, 6, 7},
      {9, 3, 11},  {9, 4, 7},    {9, 6, 3},                               // Quit
      {10, 1, 15}, {10, 4, 15},  {10, 5, 15}, {10, 6, 13}, {10, 17, 13},  // marker, name
      {11, 6, 13}, {12, 17, 13}, {13, 6, 7},  {13, 66, 7},                // note
  };
  for (auto [row, column, color] : colors) {
    EXPECT_EQ(ColorOf(s, row, column), color) << "row " << row << " column " << column;
  }
  EXPECT_EQ(s.At(5, 21).ch, '1');
  EXPECT_EQ(s.At(7, 22).ch, '1');
  // The note on row 13 ends with a line break, which leaves the cursor at the start of row 14.
  EXPECT_EQ(s.row, 14);
  EXPECT_EQ(s.column, 1);
  // Leaving at once still counts as a change, and resets the position.
  EXPECT_TRUE(rig.program.flags.changesPending);
  EXPECT_TRUE(rig.program.flags.monstersDirty);
  EXPECT_EQ(rig.program.monsters.currentMonster, 1);
  EXPECT_EQ(rig.program.monsters.currentMonsterLevel, 1);
}

TEST(MonsterEditorScreen, FourteenMonstersEndWithTheNoteOnRow24) {
  // Fourteen is the most that fits: the list takes rows 10 to 23, the note row 24, and the cursor
  // rests on row 25 without scrolling the title away.
  MonsterHarness rig({14, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  rig.Key(UpKey());  // to monster 14
  rig.Type("q");
  rig.Run();
  const Screen& s = rig.log.shown[1];
  for (int m = 1; m <= 14; ++m) EXPECT_EQ(Trimmed(s, 9 + m), Listed(1, m, m == 14)) << m;
  EXPECT_EQ(Trimmed(s, 24), Note);
  EXPECT_EQ(Trimmed(s, 25), "");
  EXPECT_EQ(Trimmed(s, 5), "  E) Edit monster # 14");
  EXPECT_EQ(s.row, 25);
}

TEST(MonsterEditorScreen, LongLevelShowsFourteenRowsAroundTheCurrentMonster) {
  MonsterHarness rig({20, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  for (int i = 0; i < 15; ++i) rig.Key(DownKey());  // to monster 16
  rig.Key(DownKey());
  rig.Key(DownKey());
  rig.Key(DownKey());
  rig.Key(DownKey());  // 20
  rig.Key(DownKey());  // wraps to 1
  rig.Key(UpKey());    // wraps to 20
  rig.Key(UpKey());    // 19: the window follows
  rig.Type("q");
  rig.Run();
  // Each screen: the current monster, and the first monster on row 10.
  struct {
    size_t screen;
    int current, first;
  } cases[] = {
      {0, 1, 1}, {13, 14, 1}, {14, 15, 2}, {15, 16, 3}, {19, 20, 7}, {20, 1, 1}, {21, 20, 7}, {22, 19, 6},
  };
  // Up to monster 14 the window starts at 1. Past that the current monster sits on the last list
  // row, so first is current - 13: 20 gives 7 and 19 gives 6.
  for (auto [screen, current, first] : cases) {
    SCOPED_TRACE("screen " + std::to_string(screen));
    const Screen& s = rig.log.shown[screen];
    EXPECT_EQ(Trimmed(s, 5), "  E) Edit monster # " + std::to_string(current));
    for (int row = 10; row <= 23; ++row) {
      const int m = first + row - 10;
      EXPECT_EQ(Trimmed(s, row), Listed(1, m, m == current)) << "row " << row;
    }
    EXPECT_EQ(Trimmed(s, 24), Note);
    EXPECT_EQ(Trimmed(s, 25), "");
    EXPECT_EQ(Trimmed(s, 9), "  Q) Quit");  // nothing scrolled away
    EXPECT_EQ(s.row, 25);
    EXPECT_EQ(s.column, 1);
  }
}

// A change of level keeps the monster number, even where the new level has fewer monsters. Down
// goes to 1 from the count or from a number above it. Up goes from 1 to the count, which is 0 on
// an empty level, and otherwise subtracts one without passing below 0.
TEST(MonsterEditorKeys, WrapsAndKeyForms) {
  // Level 4 has 8 monsters, level 5 one, level 6 none.
  MonsterHarness rig({5, 3, 0, 8, 1, 0, 0, 0, 0, 2});
  struct Step {
    std::string key;
    int current, level;
  };
  // Extended keys are a zero byte and a code. The string is built by length because a "\0" literal
  // would convert to an empty one. The code of Up is H and that of Right is M, so h and m pass for
  // them once case is ignored.
  const std::string alt = std::string(1, '\0');
  const std::vector<Step> steps = {
      {UpKey(), 5, 1},                                                              // 1 -> last monster
      {DownKey(), 1, 1},                                                            // last -> 1
      {DownKey(), 2, 1},  {LeftKey(), 2, 10},                                       // level 1 -> 10
      {RightKey(), 2, 1},                                                           // level 10 -> 1
      {alt + 'h', 1, 1},                                                            // Alt+F1 reads as Up
      {"x", 1, 1},                                                                  // unused keys change nothing
      {alt + '<', 1, 1},                                                            // F2
      {alt + 'm', 1, 2},                                                            // Alt+F6 reads as Right
      {RightKey(), 1, 3}, {RightKey(), 1, 4}, {UpKey(), 8, 4},                      // the last of eight
      {RightKey(), 8, 5},                                                           // kept on a level of one
      {DownKey(), 1, 5},                                                            // above the count -> 1
      {LeftKey(), 1, 4},  {UpKey(), 8, 4},    {RightKey(), 8, 5}, {UpKey(), 7, 5},  // 8 - 1, still above the count
      {RightKey(), 7, 6},                                                           // no monsters
      {DownKey(), 1, 6},  {UpKey(), 0, 6},    {UpKey(), 0, 6},                      // rests on 0
      {DownKey(), 1, 6},
  };
  for (const Step& step : steps) rig.Key(step.key);
  rig.Type("q");
  rig.Run();
  // One screen for the key of each step and one for q, so the effect of step i is seen on screen i
  // + 1.
  ASSERT_EQ(rig.log.shown.size(), steps.size() + 1);
  for (size_t i = 0; i < steps.size(); ++i) {
    const Step& step = steps[i];
    SCOPED_TRACE("after key " + std::to_string(i));
    const Screen& s = rig.log.shown[i + 1];
    EXPECT_EQ(Trimmed(s, 5), "  E) Edit monster # " + std::to_string(step.current));
    EXPECT_EQ(Trimmed(s, 7), "  Level of Monsters: " + std::to_string(step.level));
    // These counts must stay equal to the ones given to the rig above; level 1 is at index 0.
    const int count = std::array{5, 3, 0, 8, 1, 0, 0, 0, 0, 2}[step.level - 1];
    // Where the current number is above the count no row equals it, so this also checks that the
    // marker is gone.
    for (int m = 1; m <= count; ++m) EXPECT_EQ(Trimmed(s, 9 + m), Listed(step.level, m, m == step.current));
    EXPECT_EQ(Trimmed(s, 10 + count), Note);
  }
  EXPECT_EQ(rig.program.monsters.currentMonster, 1);
  EXPECT_EQ(rig.program.monsters.currentMonsterLevel, 1);
}

TEST(MonsterEditorRename, TypedLineForms) {
  // The line "Trx\bol\bll" goes through Trx, Tr, Trol and Tro to Troll. After an opening quote the
  // name runs to the next quote, so a comma inside it is kept and the rest of the line is dropped.
  struct {
    std::string typed, stored;
  } cases[] = {
      {"Cave Troll\r", "Cave Troll"},
      {"Troll, the Big\r", "Troll"},          // up to the comma
      {"   Troll  \r", "Troll  "},            // leading blanks dropped
      {"\"Troll, \"the\" Big\r", "Troll, "},  // between the quotes
      {"\"  quoted blanks  \"\r", "  quoted blanks  "},
      {"Trx\bol\bll\r", "Troll"},  // backspace edits
      {"\r", "L1 Monster 2"},      // empty: unchanged
      {"   \r", "L1 Monster 2"},
      {"\xB0\x01\xFF\r", "\xB0\x01\xFF"},  // any byte
  };
  for (const auto& [typed, stored] : cases) {
    SCOPED_TRACE(typed);
    MonsterHarness rig({3, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    rig.Key(DownKey());
    rig.Type("e");
    rig.Type(typed);
    rig.Type("q");
    rig.Run();
    EXPECT_EQ(rig.Name(1, 2), stored);
    // Compared as a prefix of the full row, not with Trimmed, because a name such as "Troll  "
    // ends in blanks that trimming would remove.
    EXPECT_EQ(rig.log.shown.back().RowText(11).substr(0, 5 + stored.size()), "   - " + stored)
        << "the new name is listed";
    EXPECT_EQ(rig.Name(1, 1), "L1 Monster 1");
    EXPECT_EQ(rig.Name(1, 3), "L1 Monster 3");
  }
}

TEST(MonsterEditorRename, PromptBlanksTheRowAndEchoesInLightMagenta) {
  MonsterHarness rig({3, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  // A name longer than the blanked columns 6 to 65.
  rig.program.flags.monstersDirty = true;
  // With monstersDirty set the editor works on the monsters in memory instead of reading the file,
  // so the position, count and name set here survive the opening.
  rig.program.monsters.currentMonster = 2;
  rig.program.monsters.currentMonsterLevel = 1;
  rig.program.monsters.levels[1].count = 3;
  rig.program.monsters.levels[1].monsters[2].text[MonsterName] = std::string(60, 'a') + "0123456789";
  rig.Type("eNew\rq");
  rig.Run();
  const Screen& prompt = rig.log.shown[1];  // when the first letter is typed
  EXPECT_EQ(prompt.row, 11);
  EXPECT_EQ(prompt.column, 6);
  // The low four bits of the attribute are the foreground colour.
  EXPECT_EQ(prompt.attr & 0x0F, 13);
  EXPECT_EQ(prompt.RowText(11).substr(0, 5), "   - ");
  EXPECT_EQ(prompt.RowText(11).substr(5, 60), std::string(60, ' '));
  // The name has 70 characters and 60 are blanked, so its last ten stay in columns 66 to 75 until
  // the screen is redrawn after Enter.
  EXPECT_EQ(Trimmed(prompt, 11).substr(65), "0123456789");
  const Screen& echo = rig.log.shown[2];
  EXPECT_EQ(echo.At(11, 6).ch, 'N');
  EXPECT_EQ(ColorOf(echo, 11, 6), 13);
  EXPECT_EQ(echo.row, 11);
  EXPECT_EQ(echo.column, 7);
  EXPECT_EQ(Trimmed(rig.log.shown.back(), 11), "   - New");
}

TEST(MonsterEditorRename, MonsterTwentyOfAFullLevel) {
  MonsterHarness rig({20, 4, 0, 0, 0, 0, 0, 0, 0, 0});
  rig.Key(UpKey());  // 20
  rig.Type("eLast One\rq");
  rig.Run();
  // Up is key 0 and e is key 1, so this screen is taken at the first letter. The window shows
  // monsters 7 to 20, which puts 20 on row 23.
  const Screen& prompt = rig.log.shown[2];
  EXPECT_EQ(prompt.row, 23);
  EXPECT_EQ(prompt.column, 6);
  EXPECT_EQ(Trimmed(rig.log.shown.back(), 23), "   - Last One");
  EXPECT_EQ(Trimmed(rig.log.shown.back(), 24), Note);
  std::string expected = NormalMonsterFile({20, 4, 0, 0, 0, 0, 0, 0, 0, 0});
  // The line breaks on both sides make the search match the name line alone. The weapon and speech
  // lines start with the same name, and a rename must leave them as they were.
  const std::string line = "\r\nL1 Monster 20\r\n";
  expected.replace(expected.find(line), line.size(), "\r\nLast One\r\n");
  EXPECT_EQ(rig.Saved(), expected);
}

TEST(MonsterEditorRename, EveryMonsterOfACountAboveTwenty) {
  MonsterHarness rig({23, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  rig.Key(UpKey());  // 23
  rig.Type("eTwenty-three\r");
  rig.Key(UpKey());
  rig.Key(UpKey());  // 21
  rig.Type("eTwenty-one\rq");
  rig.Run();
  EXPECT_EQ(rig.log.shown[2].row, 23);  // monster 23 on the last list row
  // The prompt for monster 21: the window ends on it, monsters 8 to 21.
  const Screen& s = rig.log.shown[18];
  // Up, e, twelve letters and Enter are keys 0 to 14, two Ups and e are 15 to 17, so the first
  // letter of the second name is key 18.
  EXPECT_EQ(s.row, 23);
  EXPECT_EQ(s.column, 6);
  EXPECT_EQ(Trimmed(s, 10), Listed(1, 8));
  std::string expected = NormalMonsterFile({23, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  for (auto [from, to] : {std::pair{"L1 Monster 23", "Twenty-three"}, std::pair{"L1 Monster 21", "Twenty-one"}}) {
    const std::string line = std::string("\r\n") + from + "\r\n";
    expected.replace(expected.find(line), line.size(), std::string("\r\n") + to + "\r\n");
  }
  EXPECT_EQ(rig.Saved(), expected);
}

TEST(MonsterEditorRename, NumberAboveTheCountWritesAnUnlistedSlot) {
  MonsterHarness rig({8, 5, 0, 0, 0, 0, 0, 0, 0, 0});
  rig.Key(UpKey());     // 8
  rig.Key(RightKey());  // level 2 of five
  rig.Type("eGhost\rq");
  rig.Run();
  const Screen& before = rig.log.shown[2];
  EXPECT_EQ(Trimmed(before, 5), "  E) Edit monster # 8");
  for (int m = 1; m <= 5; ++m) EXPECT_EQ(Trimmed(before, 9 + m), Listed(2, m)) << "no marker";
  // The row follows from the number, not from the list: 9 + 8 = 17, two rows below the note on row
  // 15.
  EXPECT_EQ(rig.log.shown[3].row, 17);  // below the list
  EXPECT_EQ(rig.log.shown[3].column, 6);
  EXPECT_EQ(rig.Name(2, 8), "Ghost");
  // The rename fills slot 8 without raising the count. The save writes as many monsters as the
  // count says, so the file comes out unchanged.
  EXPECT_EQ(rig.program.monsters.levels[2].count, 5.0f);
  EXPECT_EQ(Trimmed(rig.log.shown.back(), 15), Note);
  EXPECT_EQ(Trimmed(rig.log.shown.back(), 16), "");
  EXPECT_EQ(rig.Saved(), NormalMonsterFile({8, 5, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(MonsterEditorRename, ZeroOnAnEmptyLevelPromptsOverTheQuitLine) {
  MonsterHarness rig({2, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  rig.Key(RightKey());
  rig.Key(UpKey());  // 0
  rig.Type("eNobody\rq");
  rig.Run();
  EXPECT_EQ(Trimmed(rig.log.shown[2], 10), Note);
  // Monster 0 gives row 9 + 0, the Quit line, because the list starts one row further down.
  EXPECT_EQ(rig.log.shown[3].row, 9);
  EXPECT_EQ(rig.log.shown[3].column, 6);
  // The name is held in slot 0, but with a count of 0 the save writes no monster for this level.
  EXPECT_EQ(rig.Name(2, 0), "Nobody");
  EXPECT_EQ(rig.Saved(), NormalMonsterFile({2, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(MonsterEditorRename, NumberBelowTheScreenPromptsOnTheLastRow) {
  // Monster 20 kept on a level of three: its row would lie below the screen.
  MonsterHarness rig({20, 3, 0, 0, 0, 0, 0, 0, 0, 0});
  rig.Key(UpKey());
  rig.Key(RightKey());
  rig.Type("eDeep\rq");
  rig.Run();
  // The number would give row 9 + 20 = 29, so the prompt is held at row 25.
  EXPECT_EQ(rig.log.shown[3].row, 25);
  EXPECT_EQ(rig.log.shown[3].column, 6);
  EXPECT_EQ(rig.Name(2, 20), "Deep");
  EXPECT_EQ(rig.Saved(), NormalMonsterFile({20, 3, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(MonsterEditorRename, NumberWithoutASlotDoesNothing) {
  // Monster 25 of a level of 25, kept on a level that holds slots 0 to 20.
  MonsterHarness rig({25, 3, 0, 0, 0, 0, 0, 0, 0, 0});
  rig.Key(UpKey());
  rig.Key(RightKey());
  rig.Type("e");  // no prompt: the next key is read by the editor
  rig.Type("q");
  rig.Run();
  // One screen each for Up, Right, e and q. A prompt would have taken q as part of the name and
  // left no key to end the editor.
  EXPECT_EQ(rig.log.shown.size(), 4u);
  EXPECT_EQ(Trimmed(rig.log.shown[3], 5), "  E) Edit monster # 25");
  // The key must not enlarge the level to make room for number 25 either.
  EXPECT_EQ(rig.program.monsters.levels[2].monsters.size(), 21u);
  EXPECT_EQ(rig.Saved(), NormalMonsterFile({25, 3, 0, 0, 0, 0, 0, 0, 0, 0}));
}

}  // namespace
}  // namespace velk::test
