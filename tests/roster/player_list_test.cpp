/*
 * Checks the player list: how it is drawn, where keys take the mark and the view, and which player
 * it hands back, both alone and as opened with L in the player editor. Each test fills a roster
 * through the harness, queues its keys before the list or the editor runs, and then reads the
 * screens logged on the way. Mark and view are taken from the text on the screen, so the tests
 * hold for what the user sees and not for variables inside the list.
 */
#include <gtest/gtest.h>

#include "editor_fixture.h"
#include "roster/player_list.h"

namespace velk::test {
namespace {

// A full roster: 908 players "Alias N" / "Real N", every seventh one dead.
struct ListHarness : EditorHarness {
  // A count below 7 leaves everyone alive, and a count of 0 gives the empty roster.
  explicit ListHarness(int count = MaxPlayers) {
    std::vector<std::string> aliases;
    for (int i = 1; i <= count; ++i) aliases.push_back("Alias " + std::to_string(i));
    SetPlayers(aliases);
    for (int i = 7; i <= count; i += 7) Stats(i)[Owies] = 100;
  }
  // The number in the marked row of a list screen, 0 when no row is marked.
  static int Marked(const Screen& s) {
    // Rows 5 to 22 are the 18 player rows of one view. stoi skips the blanks before a
    // right-aligned number, so ">   2" gives 2.
    for (int r = 5; r <= 22; ++r)
      if (s.At(r, 1).ch == '>') return std::stoi(s.RowText(r).substr(1, 4));
    return 0;
  }
  // Needs a list with players: in an empty one these four columns are blank and stoi throws.
  static int FirstListed(const Screen& s) { return std::stoi(s.RowText(5).substr(1, 4)); }
};

TEST(PlayerList, RowsColumnsAndColours) {
  ListHarness e(3);
  e.Text(2)[Alias] = "A very long alias that is cut";
  e.Text(2)[RealName] = "Real name long enough to be cut";
  // The lowest 32-bit value, written as a difference because 2147483648 does not fit an int. With
  // its sign it takes 11 columns, one more than the heading above it.
  e.Stats(2)[Experience] = -2147483647 - 1;
  e.Stats(2)[StatusFlags] = InInn | BrowseHidden;
  // Player 3 has no BrowseHidden flag; the "Hidden" expected in its row comes from its alias
  // standing among these names.
  e.program.settings.compPlayNames = {"", "Alias 3", "", ""};
  DrawPlayerList(e.program, 2, 1);
  const char* rows[] = {
      "",
      "                    Velkmoor Player List",
      "",
      "    #  Alias                Real name              Experience Dead Inn Hidden",
      "    1  Alias 1              Real 1                        102",
      ">   2  A very long alias th Real name long enoug  -2147483648      Inn Hidden",
      "    3  Alias 3              Real 3                        302          Hidden",
  };
  for (int r = 1; r <= 7; ++r) EXPECT_EQ(e.RowTrimmed(r), rows[r - 1]) << "row " << r;
  for (int r = 8; r <= 22; ++r) EXPECT_EQ(e.RowTrimmed(r), "") << "row " << r;
  EXPECT_EQ(e.RowTrimmed(23), "    Arrows, PgUp, PgDn, Home, End move.  / Find  Enter Edit  Q Back  F1 Help");
  EXPECT_EQ(e.console.screen.row, 24) << "questions go below the screen";
  EXPECT_EQ(e.ColorAt(2, 21), 13);
  EXPECT_EQ(e.ColorAt(4, 8), 3);
  EXPECT_EQ(e.ColorAt(5, 8), 3) << "a row not marked";
  EXPECT_EQ(e.ColorAt(6, 1), 15) << "the mark";
  EXPECT_EQ(e.ColorAt(6, 8), 15) << "the marked row";
  EXPECT_EQ(e.ColorAt(23, 5), 13);

  // Player 7 is dead: "Dead" in light red.
  ListHarness full;
  DrawPlayerList(full.program, 1, 1);
  // Player 7 is the seventh row from row 5, hence row 11. Offset 62 in the text is screen column
  // 63.
  EXPECT_EQ(full.Row(11).substr(62, 4), "Dead");
  EXPECT_EQ(full.ColorAt(11, 63), 12);
}

// The list opens with the current player on the tenth row where it can: 300 gives a view from 291.
// The view is held between 1 and 891, as 891 to 908 fill the 18 rows. A single step or a find
// scrolls no further than needed: player 900 found from above lands on the last row (883 = 900 -
// 17), player 3 found from below on the first.
TEST(PlayerList, KeysMoveTheMarkAndTheView) {
  const struct {
    const char* name;
    int start;
    std::vector<std::string> keys;
    int marked, first;  // after the keys: the marked player, the first row's
  } cases[] = {
      {"opens on the current player", 300, {}, 300, 291},
      {"near the start", 3, {}, 3, 1},
      {"near the end", 905, {}, 905, 891},
      {"Down", 1, {DownKey()}, 2, 1},
      {"Down scrolls one row", 1, std::vector<std::string>(18, DownKey()), 19, 2},
      {"Up stops at 1", 1, {UpKey()}, 1, 1},
      {"Down stops at the last", 908, {DownKey()}, 908, 891},
      {"Page Down moves view and mark", 1, {PageDownKey()}, 19, 19},
      {"Page Down stops at the end", 900, {PageDownKey()}, 908, 891},
      {"Page Up", 300, {PageUpKey()}, 282, 273},
      {"Page Up stops at 1", 10, {PageUpKey()}, 1, 1},
      {"End", 1, {EndKey()}, 908, 891},
      {"Home", 500, {HomeKey()}, 1, 1},
      {"find", 1, {"/", "alias 900\r"}, 900, 883},
      {"find wraps", 905, {"/", "alias 3\r"}, 3, 3},
      {"nothing found stays", 40, {"/", "nobody\r", "x"}, 40, 31},
      {"unused keys", 40, {"x", LeftKey(), "#"}, 40, 31},
  };
  for (const auto& c : cases) {
    ListHarness e;
    e.program.roster.currentPlayer = c.start;
    e.keys.Press(c.keys);
    // Q leaves without a choice, which is the 0 expected below. The screen logged last is then the
    // list as the keys before it left it.
    e.keys.Type("q");
    EXPECT_EQ(ChooseFromPlayerList(e.program), 0) << c.name;
    const Screen& last = e.log.shown.back();
    EXPECT_EQ(ListHarness::Marked(last), c.marked) << c.name;
    EXPECT_EQ(ListHarness::FirstListed(last), c.first) << c.name;
    EXPECT_EQ(e.keys.Remaining(), 0u) << c.name;
  }
}

TEST(PlayerList, OpenedFromTheEditor) {
  const struct {
    const char* name;
    std::vector<std::string> keys;
    int shown;  // the player the editor shows after the list
  } cases[] = {
      {"Enter edits the marked player", {"l", DownKey(), DownKey(), "\r"}, 7},
      {"Q goes back to the player before", {"l", DownKey(), "q"}, 5},
      {"Esc too", {"l", EndKey(), "\x1b"}, 5},
      {"a hidden player can be chosen", {"l", "/", "alias 12\r", "\r"}, 12},
  };
  for (const auto& c : cases) {
    ListHarness e(20);
    // Only the case that finds player 12 depends on this flag; the list must offer players that
    // the editor's arrows pass over.
    e.Stats(12)[StatusFlags] = BrowseHidden;
    e.program.roster.currentPlayer = 5;
    e.keys.Press(c.keys);
    e.Run();
    EXPECT_EQ(Trimmed(e.log.shown.back(), 5), "  Player's real name: Real " + std::to_string(c.shown)) << c.name;
  }
}

TEST(PlayerList, EmptyRoster) {
  ListHarness e(0);
  e.keys.Add(DownKey());
  e.keys.Add(EndKey());
  // The search has nobody to look through, and the final Enter has no marked row to choose, so the
  // result must still be 0.
  e.keys.Type("/a\rx\r");
  EXPECT_EQ(ChooseFromPlayerList(e.program), 0);
  EXPECT_EQ(Trimmed(e.log.shown.back(), 5), "     There are no players.");
  EXPECT_EQ(ListHarness::Marked(e.log.shown.back()), 0);
}

}  // namespace
}  // namespace velk::test
