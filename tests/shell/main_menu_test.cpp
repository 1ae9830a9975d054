#include <gtest/gtest.h>

#include "program/exits.h"
#include "shell/main_menu.h"
#include "shell/startup.h"
#include "support/test_support.h"

namespace velk::test {
namespace {

TEST(MainMenu, RowsTextsAndColours) {
  Harness h;
  h.program.settings.lockedBaud = 19200;
  h.program.settings.fossilEnabled = 1;
  DrawMainMenu(h.program);
  EXPECT_EQ(h.RowTrimmed(1), "");
  EXPECT_EQ(h.RowTrimmed(2), "              Velkmoor Editors and Configuration");
  for (int r = 3; r <= 6; ++r) EXPECT_EQ(h.RowTrimmed(r), "") << r;
  const char* rows[] = {"  P) Player Editor",         "  C) Configure Game Settings",
                        "  L) Locked Baud:  19200",   "  F) Fossil Enabled: Yes",
                        "  M) Monster Name Editor",   "  R) Completely Reset VELK",
                        "  U) Use Batch File Wizard", "  Q) Quit"};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(h.RowTrimmed(7 + i), rows[i]) << 7 + i;
  EXPECT_EQ(h.ColorAt(2, 15), 13);
  EXPECT_EQ(h.ColorAt(7, 3), 11);
  EXPECT_EQ(h.ColorAt(7, 4), 7);
  EXPECT_EQ(h.ColorAt(7, 6), 3);
  EXPECT_EQ(h.ColorAt(9, 19), 15);   // the number's digits are white
  EXPECT_EQ(h.Row(9).substr(17, 7), "  19200");
  EXPECT_EQ(h.Row(9)[24], ' ');
  // The cursor waits after "Quit" in white.
  EXPECT_EQ(h.console.screen.row, 14);
  EXPECT_EQ(h.console.screen.column, 10);
  EXPECT_EQ(h.console.screen.attr & 0x0F, 15);
}

TEST(MainMenu, DefaultsShowNoneAndNo) {
  Harness h;
  DrawMainMenu(h.program);
  EXPECT_EQ(h.RowTrimmed(9), "  L) Locked Baud: None");
  EXPECT_EQ(h.RowTrimmed(10), "  F) Fossil Enabled: No");
}

TEST(MainMenu, LowerCaseKeysAndOtherKeysOnlyRedraw) {
  Harness h;
  h.keys.Type("zx!f");   // f toggles FOSSIL; the others do nothing
  h.keys.Type("qn");
  EXPECT_THROW(RunProgram(h.program), QuitRequest);
  EXPECT_EQ(h.program.settings.fossilEnabled, 1);
  EXPECT_EQ(h.program.flags.changesPending, 1);
}

TEST(MainMenu, PlayerKeyDoesNothingWithoutPlayerFile) {
  Harness h;
  h.program.settings.forestFightsPerDay = 15;
  fs::remove(h.File("player.dat"));
  h.keys.Type("p");
  DispatchMainMenu(h.program);
  EXPECT_EQ(h.program.roster.currentPlayer, 0);
  EXPECT_EQ(h.program.flags.changesPending, 0);
  EXPECT_EQ(h.keys.Remaining(), 0u);
}

}  // namespace
}  // namespace velk::test
