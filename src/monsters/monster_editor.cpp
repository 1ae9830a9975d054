#include "monsters/monster_editor.h"

#include <algorithm>
#include <string>

#include "base/number_text.h"
#include "console/help_page.h"
#include "monsters/monster_file.h"

namespace velk {

namespace {

// The list starts on row 10. Up to 14 monsters fit above the note on row 24;
// a longer level shows a window of 14 of them that follows the current
// monster, so the note stays on row 24 and every monster can be reached.
constexpr int FirstListRow = 10;
constexpr int ListRows = 14;
constexpr int LastScreenRow = 25;

constexpr const char* MonsterEditorTitle = "                   Velkmoor Monster Editor";

constexpr HelpEntry MonsterEditorHelp[] = {
    {"Up, Down", "previous / next monster of the level"},
    {"Left, Right", "previous / next level (1 to 10)"},
    {"E", "type a new name for the marked monster"},
    {"Q", "back to the main menu"},
    {"F1, ?", "this help"},
};

MonsterLevel& CurrentLevel(Program& p) { return p.monsters.levels[p.monsters.currentMonsterLevel]; }

// The first monster shown: 1 unless the level is longer than the window;
// then the window ends on the current monster once that is past row 23,
// and never runs past the level's last monster.
int FirstShown(int listed, int current) {
  if (listed <= ListRows) return 1;
  return std::clamp(current - (ListRows - 1), 1, listed - (ListRows - 1));
}

// The row on which key E asks for a name: the current monster's own row, or
// for a number that is not listed the row it would have, kept on the screen.
int PromptRow(int listed, int current) {
  const int row = FirstListRow + current - FirstShown(listed, current);
  return std::min(row, LastScreenRow);
}

void EditName(Program& p) {
  Console& c = p.console;
  MonsterLevel& level = CurrentLevel(p);
  const int current = p.monsters.currentMonster;
  // Only slots the level holds can take a name; slots above the count are
  // held but neither listed nor saved.
  if (current < 0 || static_cast<size_t>(current) >= level.monsters.size()) return;
  const int row = PromptRow(ListedMonsters(level), current);
  c.MoveCursor(row, 6);
  c.PrintText(std::string(60, ' '));
  c.NewLine();
  c.SetColor(13);
  c.MoveCursor(row, 6);
  std::string name = c.PromptLine("");
  if (!name.empty()) level.monsters[static_cast<size_t>(current)].text[MonsterName] = std::move(name);
}

}  // namespace

void DrawMonsterEditor(Program& p) {
  Console& c = p.console;
  const MonsterLevel& level = CurrentLevel(p);
  const int listed = ListedMonsters(level);
  c.BeginScreen(MonsterEditorTitle);
  c.NewLine();
  c.NewLine();
  c.PrintMenuLine("E", "Edit monster #");
  c.PrintNumber(p.monsters.currentMonster, SingleDigits);
  c.NewLine();
  c.SetColor(7);
  c.PrintText("     (U and D arrows)");
  c.NewLine();
  c.SetColor(3);
  c.PrintText("  Level of Monsters:");
  c.SetColor(15);
  c.PrintNumber(p.monsters.currentMonsterLevel, SingleDigits);
  c.NewLine();
  c.SetColor(7);
  c.PrintText("     (R and L arrows)");
  c.NewLine();
  c.PrintMenuLine("Q", "Quit");
  c.NewLine();
  const int first = FirstShown(listed, p.monsters.currentMonster);
  const int last = std::min(listed, first + ListRows - 1);
  for (int i = first; i <= last; ++i) {
    c.SetColor(15);
    c.PrintText(i == p.monsters.currentMonster ? "   - " : "     ");
    c.SetColor(13);
    c.PrintText(level.monsters[static_cast<size_t>(i)].text[MonsterName]);
    c.NewLine();
  }
  c.SetColor(7);
  c.PrintText("     (Edit MONSTER.DAT to change the other monster attributes)");
  c.NewLine();
}

void RunMonsterEditor(Program& p) {
  Console& c = p.console;
  p.flags.changesPending = true;
  // The file is read on the first entry only; later entries go on editing
  // the table in memory.
  if (!p.flags.monstersDirty) {
    LoadMonsterFile(p);
    p.monsters.currentMonster = 1;
    p.monsters.currentMonsterLevel = 1;
  }
  p.flags.monstersDirty = true;
  for (;;) {
    DrawMonsterEditor(p);
    const std::string key = c.WaitKey();
    const Arrow arrow = ArrowOf(key);
    const int listed = ListedMonsters(CurrentLevel(p));
    if (arrow == Arrow::Right) {
      if (++p.monsters.currentMonsterLevel > MonsterLevelCount) p.monsters.currentMonsterLevel = 1;
    } else if (arrow == Arrow::Left) {
      if (--p.monsters.currentMonsterLevel == 0) p.monsters.currentMonsterLevel = MonsterLevelCount;
    } else if (arrow == Arrow::Down) {
      if (++p.monsters.currentMonster > listed) p.monsters.currentMonster = 1;
    } else if (arrow == Arrow::Up) {
      // Up wraps to the last monster; on a level without monsters it rests
      // on 0 instead of counting into numbers that have no slot.
      if (--p.monsters.currentMonster <= 0) p.monsters.currentMonster = listed;
    } else if (key == "E") {
      EditName(p);
    } else if (key == "Q") {
      p.monsters.currentMonster = 1;
      p.monsters.currentMonsterLevel = 1;
      return;
    } else if (IsHelpKey(key)) {
      ShowHelp(c, std::string(MonsterEditorTitle) + " Help", MonsterEditorHelp);
    }
  }
}

}  // namespace velk
