/*
 * Checks how the keys of the player editor move between players: Home, End, the page keys, find
 * with / and go to with #, together with the refusals these can give. A test sets the starting
 * player, queues the keys, runs the editor once and reads the real name in row 5 of the last
 * logged screen to learn who is shown. Since that row identifies the player, the real names in the
 * harness must stay distinct.
 */
#include <gtest/gtest.h>

#include "editor_fixture.h"

namespace velk::test {
namespace {

// 25 players "P1".."P25"; player 5 is hidden from browsing, player 9 is
// "Old Bob" with real name "Robert", player 17 has the real name "bobby".
struct NavigationHarness : EditorHarness {
  // The changed names let one search text meet both fields: "bob" is in the alias of player 9 and
  // in the real name of player 17.
  NavigationHarness() {
    std::vector<std::string> aliases;
    for (int i = 1; i <= 25; ++i) aliases.push_back("P" + std::to_string(i));
    SetPlayers(aliases);
    Stats(5)[StatusFlags] = BrowseHidden;
    Text(9)[Alias] = "Old Bob";
    Text(9)[RealName] = "Robert";
    Text(17)[RealName] = "bobby";
  }
};

// Fits only players who still have the real name SetPlayers gave them, so not players 9 and 17 of
// the harness.
std::string Shows(int player) { return "  Player's real name: Real " + std::to_string(player); }

// Page keys move by ten and stop at 1 and 25. A search begins after the current player, wraps at
// the end and tries the current one last: "p2" from 3 passes P12, which does not contain it, and
// stops at P20. Find, go to and the page keys reach hidden player 5; the arrows do not.
TEST(PlayerEditorNavigation, KeysLeadToPlayers) {
  const struct {
    const char* name;
    int start;
    std::vector<std::string> keys;  // each a key or typed text
    int expected;
  } cases[] = {
      {"Home", 7, {HomeKey()}, 1},
      {"End", 3, {EndKey()}, 25},
      {"Page Down", 1, {PageDownKey()}, 11},
      {"Page Down stops at the end", 20, {PageDownKey()}, 25},
      {"Page Up", 15, {PageUpKey()}, 5},  // a hidden player too
      {"Page Up stops at the start", 4, {PageUpKey()}, 1},
      {"find the alias, any case", 1, {"/", "P2\r"}, 2},
      {"find the first after the current", 3, {"/", "p2\r"}, 20},
      {"find part of an alias", 1, {"/", "OLD B\r"}, 9},
      {"find in the real name", 9, {"/", "bob\r"}, 17},
      {"find wraps round", 18, {"/", "bob\r"}, 9},
      {"find reaches hidden players", 1, {"/", "P5\r"}, 5},
      {"empty answer finds again", 1, {"/", "bob\r", "/", "\r"}, 17},
      {"the current player last", 9, {"/", "robert\r"}, 9},
      {"no match stays", 4, {"/", "zzz\r", "m"}, 4},
      {"empty answer without a search stays", 4, {"/", "\r"}, 4},
      {"go to", 1, {"#", "12\r"}, 12},
      {"go to a hidden player", 1, {"#", "5\r"}, 5},
      {"go to the last", 1, {"#", "25\r"}, 25},
      {"go to 0", 3, {"#", "0\r", "m"}, 3},
      {"go to past the end", 3, {"#", "26\r", "m"}, 3},
      {"go to a fraction", 3, {"#", "2.5\r", "m"}, 3},
      {"go to text", 3, {"#", "abc\r", "m"}, 3},
      {"go to nothing", 3, {"#", "\r"}, 3},
      {"arrows still pass over hidden players", 4, {RightKey()}, 6},
      // Scan codes are upper-cased like letters: Alt+F10 (0x71, "q") is
      // Page Down (0x51, "Q"), as Alt+F6 is Right.
      {"Alt+F10 acts as Page Down", 1, {ExtendedKey(0x71)}, 11},
  };
  for (const auto& c : cases) {
    NavigationHarness e;
    e.program.roster.currentPlayer = c.start;
    e.keys.Press(c.keys);
    e.Run();
    // The name is read from the roster because players 9 and 17 do not follow the "Real N"
    // pattern.
    EXPECT_EQ(Trimmed(e.log.shown.back(), 5), "  Player's real name: " + e.Text(c.expected)[RealName]) << c.name;
    // The key after a refusal only dismissed it.
    EXPECT_EQ(e.Stats(c.start)[PlayerFights], 2) << c.name;
  }
}

TEST(PlayerEditorNavigation, FindIgnoresCaseOfCodePageLetters) {
  EditorHarness e;
  e.SetPlayers({"A", "G\x84rd", "C"});
  // The name holds byte 0x84 and the search 0x8e, which must compare equal as two cases of one
  // letter; folding only A to Z would not find it. The r after each escape also ends it, as r is
  // no hex digit.
  e.keys.Type("/g\x8erd\r");
  e.Run();
  EXPECT_EQ(Trimmed(e.log.shown.back(), 5), Shows(2));
}

TEST(PlayerEditorNavigation, QuestionsAndRefusalsStandBelowTheScreen) {
  const struct {
    int32_t owies;  // 10: alive, screen of 21 rows; 100: dead, 22 rows
    const char* keys;
    const char* question;
    const char* refusal;
  } cases[] = {
      {10, "/zzz\r", "Find: zzz", "Not found"},
      {100, "/zzz\r", "Find: zzz", "Not found"},
      {10, "#99\r", "Player number: 99", "There is no player 99."},
      {100, "#x\r", "Player number: x", "There is no player x."},
  };
  for (const auto& c : cases) {
    NavigationHarness e;
    e.Stats(1)[Owies] = c.owies;
    e.keys.Type(c.keys);
    e.keys.Type("x");  // dismisses the refusal
    e.Run();
    // The question takes the first row under the editor and the refusal the next, so the extra row
    // of a dead player moves both down by one.
    const int below = c.owies == 10 ? 22 : 23;
    // The screen when the key that dismisses the refusal was read.
    const Screen& s = e.log.shown[e.log.shown.size() - 2];
    EXPECT_EQ(Trimmed(s, below), c.question) << c.keys;
    EXPECT_EQ(ColorOf(s, below, 1), 14) << c.keys;
    EXPECT_EQ(Trimmed(s, below + 1), c.refusal) << c.keys;
    EXPECT_EQ(ColorOf(s, below + 1, 1), 12) << c.keys;
    EXPECT_EQ(Trimmed(e.log.shown.back(), 5), Shows(1)) << c.keys;
  }
}

TEST(PlayerEditorNavigation, ArrivingOnASixShowsZeroAtOnce) {
  NavigationHarness e;
  // Player 25 is left again before the run ends, so its zero is checked in the roster. Player 12
  // is reached last and no key follows, so its zero must already be on the screen drawn on
  // arrival.
  e.Stats(25)[PlayerFights] = 6;
  e.Stats(12)[PlayerFights] = 6;
  e.keys.Add(EndKey());
  e.keys.Type("#12\r");
  e.Run();
  EXPECT_EQ(e.Stats(25)[PlayerFights], 0);
  EXPECT_EQ(Trimmed(e.log.shown.back(), 16), "  M) Player fights    0");
}

TEST(PlayerEditorNavigation, EmptyRosterGoesNowhere) {
  EditorHarness e;
  e.SetPlayers({});
  e.keys.Add(HomeKey());
  e.keys.Add(EndKey());
  e.keys.Add(PageDownKey());
  e.keys.Add(PageUpKey());
  // Each x answers a refusal. Number 1 is refused too, although currentPlayer is 1, because the
  // roster holds nobody.
  e.keys.Type("/a\rx#1\rx");
  e.Run();
  // With no players the current number stays 1; End must not set it to the count, 0.
  EXPECT_EQ(e.program.roster.currentPlayer, 1);
  EXPECT_EQ(e.program.roster.playerCount, 0);
  EXPECT_EQ(Trimmed(e.log.shown.back(), 5), "  Player's real name:");
  EXPECT_EQ(e.keys.Remaining(), 0u);
}

}  // namespace
}  // namespace velk::test
