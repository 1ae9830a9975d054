#include <gtest/gtest.h>

#include <functional>

#include "monsters/monster_editor.h"
#include "monsters/monster_fixture.h"
#include "program/exits.h"
#include "roster/player_editor.h"
#include "roster/player_list.h"
#include "settings/general_config.h"
#include "shell/main_menu.h"
#include "shell/startup.h"
#include "support/test_support.h"

namespace velk::test {
namespace {

void ExpectSameScreen(const Screen& a, const Screen& b, const std::string& name) {
  for (int r = 1; r <= ScreenRows; ++r)
    for (int c = 1; c <= ScreenColumns; ++c)
      ASSERT_EQ(a.At(r, c), b.At(r, c)) << name << ": row " << r << ", column " << c;
  EXPECT_EQ(a.row, b.row) << name;
  EXPECT_EQ(a.column, b.column) << name;
  EXPECT_EQ(a.attr, b.attr) << name;
  EXPECT_EQ(a.pendingWrap, b.pendingWrap) << name;
}

void TwoPlayers(Program& p) {
  p.roster.Reset(2);
  for (int i = 1; i <= 2; ++i) {
    p.roster.playerText[i][RealName] = "Real " + std::to_string(i);
    p.roster.playerStats[i][MaxOwies] = 10;
    p.roster.playerStats[i][PlayerFights] = 6;  // help does not turn it into 0
  }
  p.roster.currentPlayer = 2;
  p.settings.maintenanceDate = TestToday;
}

// Each screen that reads command keys, run on F1 or ?, then Q (which the
// help uses up), then Q to leave. Blank cells take the colour current when
// the screen is cleared, so each run draws its screen once before, as a key
// would have: the first frame is then a redraw like every later one.
TEST(Help, EveryScreenComesBackCellForCell) {
  const struct {
    const char* name;
    std::string helpKey;
    const char* title;
    const char* firstEntry;
    std::function<void(Harness&)> run;
  } cases[] = {
      {"main menu", ExtendedKey(scan::F1), "              Velkmoor Editors and Configuration Help",
       "  P           edit the players",
       [](Harness& h) {
         DrawMainMenu(h.program);
         EXPECT_THROW(RunProgram(h.program), QuitRequest);
       }},
      {"player editor", "?", "                   Velkmoor Player Editor Help",
       "  Left, Right previous / next player, passing over hidden players",
       [](Harness& h) {
         TwoPlayers(h.program);
         DrawPlayerEditor(h.program);
         RunPlayerEditor(h.program);
         EXPECT_EQ(h.program.roster.playerStats[2][PlayerFights], 0) << "Q still turns a 6 into 0";
       }},
      {"player list", ExtendedKey(scan::F1), "                    Velkmoor Player List Help",
       "  Up, Down    previous / next player",
       [](Harness& h) {
         TwoPlayers(h.program);
         DrawPlayerList(h.program, 2, 1);
         EXPECT_EQ(ChooseFromPlayerList(h.program), 0);
       }},
      {"monster editor", "?", "                   Velkmoor Monster Editor Help",
       "  Up, Down    previous / next monster of the level",
       [](Harness& h) {
         WriteBytes(h.File("monster.dat"), NormalMonsterFile({3, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
         RunMonsterEditor(h.program);
       }},
      {"configuration", ExtendedKey(scan::F1), "                 Velkmoor General Configuration Help",
       "  F           forest fights per day, one more each press: 5 to 45, then 5 again",
       [](Harness& h) {
         h.program.settings.forestFightsPerDay = 46;  // out of the cycle: any other key wraps it
         DrawGeneralConfig(h.program);
         RunGeneralConfig(h.program);
         EXPECT_EQ(h.program.settings.forestFightsPerDay, 5) << "Q still wraps it";
       }},
  };
  for (const auto& c : cases) {
    Harness h;
    h.keys.Add(c.helpKey);
    h.keys.Type("qq");
    c.run(h);
    EXPECT_EQ(h.keys.Remaining(), 0u) << c.name;
    ASSERT_EQ(h.log.shown.size(), 3u) << c.name;
    const Screen& help = h.log.shown[1];
    EXPECT_EQ(Trimmed(help, 2), c.title) << c.name;
    EXPECT_EQ(ColorOf(help, 2, 20), 13) << c.name;
    EXPECT_EQ(Trimmed(help, 5), c.firstEntry) << c.name;
    EXPECT_EQ(ColorOf(help, 5, 3), 11) << c.name << ": keys in the colour of command letters";
    EXPECT_EQ(ColorOf(help, 5, 15), 3) << c.name << ": what they do in the colour of labels";
    ExpectSameScreen(h.log.shown[0], h.log.shown[2], c.name);
  }
}

TEST(Help, PagesFitAndNameHelpItself) {
  // The longest page, the player editor's, must end above row 25 so that
  // it shows whole in a terminal of 24 rows (row 1 is empty).
  Harness h;
  TwoPlayers(h.program);
  h.keys.Add(ExtendedKey(scan::F1));
  h.keys.Type("xq");
  RunPlayerEditor(h.program);
  const Screen& help = h.log.shown[1];
  EXPECT_EQ(Trimmed(help, 1), "");
  EXPECT_EQ(Trimmed(help, 18), "  U           undo the last change to this player, one step at a time");
  EXPECT_EQ(Trimmed(help, 21), "  F1, ?       this help");
  EXPECT_EQ(Trimmed(help, 23), "    Press any key to go back.");
  EXPECT_EQ(ColorOf(help, 23, 5), 13);
  for (int r = 24; r <= 25; ++r) EXPECT_EQ(Trimmed(help, r), "") << r;
}

}  // namespace
}  // namespace velk::test
