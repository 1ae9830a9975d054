/*
 * Checks the editor's screen cell by cell: the text of each row, the colours and where the cursor
 * ends. Most tests set one player's fields, draw once with DrawPlayerEditor and read the console,
 * without running the key loop. The layout is not fixed, since a dead player adds a row and a long
 * text moves everything below it. The maintenance warning is a separate step that comes before the
 * editor and takes its own key.
 */
#include <gtest/gtest.h>

#include "editor_fixture.h"
#include "roster/maintenance_warning.h"

namespace velk::test {
namespace {

// The fixture gives field f of player 1 the value 100 + f, so 102 on the Experience row shows that
// field 2 was read. A row that took its number from the wrong field would stand out.
TEST(PlayerEditorScreen, LivingPlayerRowsAndColours) {
  EditorHarness e;
  e.SetPlayers({"Grimble"});
  e.Stats(1)[Owies] = 99;  // one below MaxOwies: alive
  e.Stats(1)[StatusFlags] = InInn;
  e.Stats(1)[PlayerFights] = 3;
  DrawPlayerEditor(e.program);
  const char* rows[] = {
      "",
      "                   Velkmoor Player Editor",
      "",
      "",
      "  Player's real name: Real 1",
      "  A) Player's alias:  Grimble",
      "  B) Weapon name:     Weapon 1",
      "  C) Armour name:     Armour 1",
      "  E) Experience:      102",
      "  F) Pebbles in bank: 105",
      "  G) Maximum owies:   100",
      "  H) Strength:        107",
      "  I) Defence:         108",
      "  J) Forest fights:   112",
      "  K) Owies:           99",
      "  M) Player fights    3",
      "  N) In the Inn:      Yes",
      "  O) Have thundex:    No",
      "  !) DELETE player",
      "  P) Play VELK as this person",
      "    Arrow keys move between players.  Q to Quit.",
      "",
  };
  for (int r = 1; r <= 22; ++r) EXPECT_EQ(e.RowTrimmed(r), rows[r - 1]) << "row " << r;
  // The cursor rests on the row below the last line, where the question of a command is then
  // written.
  EXPECT_EQ(e.console.screen.row, 22);
  EXPECT_EQ(e.console.screen.column, 1);

  const Screen& s = e.console.screen;
  EXPECT_EQ(ColorOf(s, 2, 20), 13);
  EXPECT_EQ(ColorOf(s, 5, 3), 3);
  EXPECT_EQ(ColorOf(s, 5, 23), 15);
  // Each command row has three colours: the key letter in column 3, the bracket in column 4 and
  // the label from column 6. Values start in column 23.
  for (int r = 6; r <= 20; ++r) {
    EXPECT_EQ(ColorOf(s, r, 3), 11) << "row " << r;
    EXPECT_EQ(ColorOf(s, r, 4), 7) << "row " << r;
    EXPECT_EQ(ColorOf(s, r, 6), 3) << "row " << r;
  }
  for (int r : {6, 9, 15, 16, 17, 18}) EXPECT_EQ(ColorOf(s, r, 23), 15) << "row " << r;
  EXPECT_EQ(ColorOf(s, 21, 5), 13);
}

// A player is dead when Owies is at or above MaxOwies, so 150 of 100 and -5 of -5 both count. The
// Played Today row appears only then, and it pushes the rows below it and the cursor down by one.
TEST(PlayerEditorScreen, DeadPlayerShowsDeadAndPlayedToday) {
  const struct {
    int32_t owies, maxOwies, flags;
    const char* playedToday;
  } cases[] = {
      {0, 0, PlayedToday, "Yes"},  // 0 and 0 counts as dead
      {150, 100, 0, "No"},
      {-5, -5, PlayedToday | InInn, "Yes"},
  };
  for (const auto& c : cases) {
    EditorHarness e;
    e.SetPlayers({"Grimble"});
    e.Stats(1)[Owies] = c.owies;
    e.Stats(1)[MaxOwies] = c.maxOwies;
    e.Stats(1)[StatusFlags] = c.flags;
    DrawPlayerEditor(e.program);
    const Screen& s = e.console.screen;
    EXPECT_EQ(e.RowTrimmed(15), "  K) Owies:           Dead");
    EXPECT_EQ(ColorOf(s, 15, 23), 12);
    EXPECT_EQ(ColorOf(s, 15, 26), 12);
    EXPECT_EQ(e.RowTrimmed(16), std::string("     Played Today:    ") + c.playedToday);
    EXPECT_EQ(ColorOf(s, 16, 6), 3);
    // The T inside the label has the colour of a key letter, because T is the key that toggles
    // this row.
    EXPECT_EQ(ColorOf(s, 16, 13), 11);
    EXPECT_EQ(ColorOf(s, 16, 14), 3);
    EXPECT_EQ(ColorOf(s, 16, 23), 15);
    EXPECT_EQ(e.RowTrimmed(17), "  M) Player fights    2");
    EXPECT_EQ(e.RowTrimmed(22), "    Arrow keys move between players.  Q to Quit.");
    EXPECT_EQ(e.console.screen.row, 23);
    EXPECT_EQ(e.console.screen.column, 1);
  }
}

TEST(PlayerEditorScreen, NegativeAndLargeNumbers) {
  EditorHarness e;
  e.SetPlayers({"Grimble"});
  e.Stats(1)[Experience] = -5;
  e.Stats(1)[BankPebbles] = 2147483647;
  // Written as a subtraction because 2147483648 does not fit an int before the minus sign is
  // applied.
  e.Stats(1)[MaxOwies] = -2147483647 - 1;
  e.Stats(1)[Owies] = -2147483647 - 1;  // equal: dead
  DrawPlayerEditor(e.program);
  // Column 22 is kept for the sign, so the digits of positive and negative numbers line up from
  // column 23.
  EXPECT_EQ(e.console.screen.RowText(9).substr(21, 3), "-5 ");
  EXPECT_EQ(e.RowTrimmed(10), "  F) Pebbles in bank: 2147483647");
  EXPECT_EQ(e.RowTrimmed(11), "  G) Maximum owies:  -2147483648");
}

TEST(PlayerEditorScreen, LongTextMovesToTheNextRowAndPushesTheRest) {
  EditorHarness e;
  // Columns 23 to 80 hold 58 characters. One more does not fit, so the whole value moves to the
  // next row instead of being split.
  e.SetPlayers({std::string(59, 'x')});
  e.Text(1)[WeaponName] = std::string(58, 'w');             // fits exactly up to column 80
  e.Text(1)[ArmourName] = std::string("A\x01\xB0\"q, \"");  // glyphs kept byte for byte
  DrawPlayerEditor(e.program);
  EXPECT_EQ(e.RowTrimmed(6), "  A) Player's alias:");
  EXPECT_EQ(e.RowTrimmed(7), std::string(59, 'x'));
  // 58 characters end in column 80: the cursor goes on to the next row by
  // itself and the line break after the value leaves that row empty.
  EXPECT_EQ(e.RowTrimmed(8), "  B) Weapon name:     " + std::string(58, 'w'));
  EXPECT_EQ(e.RowTrimmed(9), "");
  EXPECT_EQ(e.RowTrimmed(10), "  C) Armour name:     A\x01\xB0\"q, \"");
  EXPECT_EQ(e.RowTrimmed(11), "  E) Experience:      102");
  // Two rows lower than usual: one for the alias that moved and one for the row left empty after
  // the weapon.
  EXPECT_EQ(e.RowTrimmed(23), "    Arrow keys move between players.  Q to Quit.");
}

TEST(PlayerEditorScreen, MaintenanceWarning) {
  const struct {
    const char* date;
    bool shown;
  } cases[] = {{"12-22-2026", false}, {"12-21-2026", true}, {"", true}, {"12-22-2026 ", true}};
  // The date must match exactly; even a trailing blank brings up the warning.
  for (const auto& c : cases) {
    EditorHarness e;
    e.program.settings.maintenanceDate = c.date;
    // The warning waits for a key only when it is shown. A key queued in the other case would be
    // left over and fail the check below.
    if (c.shown) e.keys.Type("x");
    e.console.ClearScreen();
    ShowMaintenanceWarning(e.program);
    EXPECT_EQ(e.keys.Remaining(), 0u) << c.date;
    if (c.shown) {
      EXPECT_EQ(e.RowTrimmed(1), "");
      EXPECT_EQ(e.RowTrimmed(2), "Warning:  Player maintenance has not been run today so some");
      EXPECT_EQ(e.RowTrimmed(3), "          changes will have no effect!  Play VELK to run it.");
      EXPECT_EQ(ColorOf(e.console.screen, 2, 1), 13);
      EXPECT_EQ(ColorOf(e.console.screen, 3, 11), 13);
    } else {
      EXPECT_EQ(e.RowTrimmed(2), "") << "nothing drawn when maintenance ran today";
    }
  }
}

TEST(PlayerEditorScreen, KeyDismissingTheWarningIsUsedUp) {
  EditorHarness e;
  e.SetPlayers({"Grimble"});
  e.program.settings.maintenanceDate = "";
  e.keys.Type("n");  // would toggle InInn if the editor saw it
  // Called separately because Run starts the editor directly. The n must be gone before the editor
  // reads its first key.
  ShowMaintenanceWarning(e.program);
  e.Run();
  EXPECT_EQ(e.Stats(1)[StatusFlags], 0);
}

}  // namespace
}  // namespace velk::test
