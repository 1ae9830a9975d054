/*
 * Drives the editor's key loop with queued keys and checks the roster afterwards. The loop draws
 * the player, reads a key, acts on it and draws again, and log.shown keeps the screen as it stood
 * at each key read, so entry 0 comes before the first key and the last entry before Q. Screens
 * matter for browsing, because Q sets the current player back to 1. Numbers are held within the
 * 32-bit range, and answers that are empty or unusable leave the old value.
 */
#include <gtest/gtest.h>

#include "base/fatal_error.h"
#include "editor_fixture.h"
#include "roster/player_file.h"

namespace velk::test {
namespace {

constexpr int32_t Int32Max = 2147483647;

// An arrow moves at least one step and goes on while the player is hidden or has a computer
// player's alias, but never more than five steps. From 1 with 2 to 6 hidden it therefore stops on
// 6, hidden or not. With all seven hidden, Left from 7 goes through 6, 5, 4 and 3 and ends on 2.
// The limit also keeps the search from running forever.
TEST(PlayerEditor, BrowsingPassesOverHiddenPlayers) {
  // Seven players; `hidden` lists those with the BrowseHidden bit.
  const struct {
    const char* name;
    std::vector<int> hidden;
    std::vector<std::string> aliases;  // empty: "P1".."P7"
    int start;
    std::string key;
    int expected;
  } cases[] = {
      {"right", {}, {}, 1, RightKey(), 2},
      {"right wraps", {}, {}, 7, RightKey(), 1},
      {"left wraps", {}, {}, 1, LeftKey(), 7},
      {"right over 2 and 3", {2, 3}, {}, 1, RightKey(), 4},
      {"left over 3 and 2", {2, 3}, {}, 4, LeftKey(), 1},
      {"right wraps over hidden 7 and 1", {7, 1}, {}, 6, RightKey(), 2},
      {"left wraps over hidden 1", {1}, {}, 2, LeftKey(), 7},
      {"five hidden: stops on the fifth", {2, 3, 4, 5, 6}, {}, 1, RightKey(), 6},
      {"four hidden: passes all", {2, 3, 4, 5}, {}, 1, RightKey(), 6},
      {"all hidden: five steps back", {1, 2, 3, 4, 5, 6, 7}, {}, 7, LeftKey(), 2},
      {"computer player passed over", {}, {"P1", "Bot", "P3", "P4", "P5", "P6", "P7"}, 1, RightKey(), 3},
      {"name compare is exact", {}, {"P1", "bot", "P3", "P4", "P5", "P6", "P7"}, 1, RightKey(), 2},
      {"Alt+F6 acts as Right", {}, {}, 3, ExtendedKey(0x6D), 4},
      {"Alt+F4 acts as Left", {}, {}, 3, ExtendedKey(0x6B), 2},
      {"Up does nothing", {}, {}, 3, UpKey(), 3},
      {"Down does nothing", {}, {}, 3, DownKey(), 3},
  };
  for (const auto& c : cases) {
    EditorHarness e;
    std::vector<std::string> aliases = c.aliases;
    if (aliases.empty()) aliases = {"P1", "P2", "P3", "P4", "P5", "P6", "P7"};
    e.SetPlayers(aliases);
    e.program.settings.compPlayNames = {"", "Nobody", "Bot", "Else"};
    // A second bit is set as well, so the hidden state has to be tested as a bit and not by
    // comparing the whole value.
    for (int h : c.hidden) e.Stats(h)[StatusFlags] = BrowseHidden | InInn;
    // Set after SetPlayers, which puts the current player back to 1.
    e.program.roster.currentPlayer = c.start;
    e.keys.Add(c.key);
    e.keys.Type("q");
    RunPlayerEditor(e.program);
    // The screen drawn before Q shows where the arrow went.
    EXPECT_EQ(Trimmed(e.log.shown.back(), 5), "  Player's real name: Real " + std::to_string(c.expected)) << c.name;
    EXPECT_EQ(e.program.roster.currentPlayer, 1) << "Q goes back to player 1";
  }
}

// The computer player names are left as the harness sets them, and an empty alias is still passed
// over: Right from 1 lands on 3.
TEST(PlayerEditor, EmptyAliasHiddenWhenNoComputerPlayers) {
  EditorHarness e;
  e.SetPlayers({"A", "", "C"});
  e.keys.Add(RightKey());
  e.Run();
  EXPECT_EQ(Trimmed(e.log.shown.back(), 5), "  Player's real name: Real 3");
}

// The answer must be above zero before its fraction is cut off. So 0.5 is accepted and stored as
// 0, while 0 and -0.5 leave the old 77. A comma outside quotes ends the answer, which turns 1,000
// into 1; inside quotes it is kept, but the number still stops there, so 7,5 gives 7. Values too
// large are held at the maximum.
TEST(PlayerEditor, NumberAnswers) {
  const struct {
    const char* answer;
    int32_t expected;
  } cases[] = {
      {"250", 250},
      {"2.9", 2},
      {"0.5", 0},
      {"0", 77},
      {"-5", 77},
      {"", 77},
      {"abc", 77},
      {"1,000", 1},
      {"12abc", 12},
      {"1e3", 1000},
      {"1D2", 100},
      {"&H10", 16},
      {"&B101", 5},
      {"  42  ", 42},
      {"2147483647", Int32Max},
      {"2147483648", Int32Max},
      {"99999999999", Int32Max},
      {"1e30", Int32Max},
      {"\"7,5\"", 7},
      {"-0.5", 77},
  };
  for (const auto& c : cases) {
    EditorHarness e;
    e.SetPlayers({"A"});
    e.Stats(1)[Experience] = 77;
    e.keys.Type(std::string("e") + c.answer + "\r");
    e.Run();
    EXPECT_EQ(e.Stats(1)[Experience], c.expected) << "answer '" << c.answer << "'";
  }
}

TEST(PlayerEditor, EachKeyEditsItsFieldAtItsRow) {
  const struct {
    char key;
    int field, row;
    bool text;
  } cases[] = {
      {'a', Alias, 6, true},       {'b', WeaponName, 7, true},    {'c', ArmourName, 8, true},
      {'e', Experience, 9, false}, {'f', BankPebbles, 10, false}, {'g', MaxOwies, 11, false},
      {'h', Strength, 12, false},  {'i', Defence, 13, false},     {'j', ForestFights, 14, false},
  };
  for (const auto& c : cases) {
    EditorHarness e;
    e.SetPlayers({"A"});
    // A long old value shows which columns the blanks clear.
    if (c.text) e.Text(1)[c.field] = std::string(40, '#');
    e.Stats(1)[Experience] = -1234567890;
    e.keys.Type(std::string(1, c.key) + "9\r");
    e.Run();
    if (c.text) {
      EXPECT_EQ(e.Text(1)[c.field], "9") << c.key;
    } else {
      EXPECT_EQ(e.Stats(1)[c.field], 9) << c.key;
    }
    // seen[1]: the screen when the first key of the answer was read.
    const Screen& asking = e.log.shown[1];
    EXPECT_EQ(asking.row, c.row) << c.key;
    EXPECT_EQ(asking.column, 23) << c.key;
    std::string row = asking.RowText(c.row);
    // Texts have 23 columns cleared and numbers 13, both from column 23 on.
    int blanks = c.text ? 23 : 13;
    EXPECT_EQ(row.substr(22, blanks), std::string(blanks, ' ')) << c.key;
    if (c.text) {
      // The 40 signs fill columns 23 to 62. Clearing 23 of them leaves 17, from column 46 on.
      EXPECT_EQ(row.substr(22 + 23, 17), std::string(17, '#')) << "only 23 columns are cleared";
    }
    if (c.key == 'e') {
      EXPECT_EQ(row.substr(21, 1), "-") << "the sign position is not cleared";
    }
    // The typed answer is echoed in white.
    EXPECT_EQ(ColorOf(e.log.shown[2], c.row, 23), 15) << c.key;
  }
}

// A comma ends the answer unless it stands in quotes, and a missing closing quote is tolerated.
// Leading blanks are dropped while trailing ones stay. An answer that comes out empty, such as one
// starting with a comma, keeps the old text.
TEST(PlayerEditor, TextAnswers) {
  const struct {
    const char* typed;
    const char* expected;
  } cases[] = {
      {"Sir Bob, the Bold", "Sir Bob"},
      {"\"Sir Bob, the Bold\"", "Sir Bob, the Bold"},
      {"   Bob  ", "Bob  "},
      {"\"unclosed, still", "unclosed, still"},
      {"", "Old"},
      {",rest", "Old"},
  };
  for (const auto& c : cases) {
    EditorHarness e;
    e.SetPlayers({"Old"});
    e.keys.Type(std::string("A") + c.typed + "\r");
    e.Run();
    EXPECT_EQ(e.Text(1)[Alias], c.expected) << "typed '" << c.typed << "'";
  }
}

// A value above zero becomes 0; zero or less becomes MaxOwies + 5000, so 0 of 100 turns into 5100.
// The sum is held at the maximum: Int32Max - 4999 + 5000 would be one too many. Whether the player
// is alive does not matter here, as 50 of 100 also goes to 0.
TEST(PlayerEditor, OwiesKey) {
  const struct {
    int32_t owies, maxOwies, expected;
  } cases[] = {
      {0, 100, 5100},          {5100, 100, 0},    {50, 100, 0},
      {-3, 100, 5100},         {0, -7000, -2000}, {0, Int32Max - 4999, Int32Max},
      {0, Int32Max, Int32Max},
  };
  for (const auto& c : cases) {
    EditorHarness e;
    e.SetPlayers({"A"});
    e.Stats(1)[Owies] = c.owies;
    e.Stats(1)[MaxOwies] = c.maxOwies;
    e.keys.Type("k");
    e.Run();
    EXPECT_EQ(e.Stats(1)[Owies], c.expected) << c.owies << " of " << c.maxOwies;
  }
  // The redraw after K must already show the dead layout, with the extra row that moves Player
  // fights to row 17.
  EditorHarness e;
  e.SetPlayers({"A"});
  e.Stats(1)[Owies] = 0;
  e.keys.Type("k");
  e.Run();
  EXPECT_EQ(Trimmed(e.log.shown.back(), 15), "  K) Owies:           Dead");
  EXPECT_EQ(Trimmed(e.log.shown.back(), 17), "  M) Player fights    2");
}

// The change from 6 to 0 is made after each key has been handled. From 3, the third M reaches 6
// and is turned into 0 at once, while a stored 6 is stepped to 7 first and so escapes. Values
// above 6 simply go on counting, up to the maximum.
TEST(PlayerEditor, PlayerFightsStepAndWrap) {
  const struct {
    int32_t start;
    const char* keys;
    int32_t expected;
  } cases[] = {
      {3, "m", 4},
      {3, "mm", 5},
      {3, "mmm", 0},
      {3, "mmmm", 1},
      {7, "mmm", 10},
      {6, "x", 0},  // any key turns a 6 into 0
      {6, "m", 7},  // except M, which steps it first
      {6, "", 0},   // Q too
      {Int32Max, "m", Int32Max},
  };
  for (const auto& c : cases) {
    EditorHarness e;
    e.SetPlayers({"A"});
    e.Stats(1)[PlayerFights] = c.start;
    e.keys.Type(c.keys);
    e.Run();
    EXPECT_EQ(e.Stats(1)[PlayerFights], c.expected) << c.start << " after '" << c.keys << "'";
  }
}

// The check also runs after an arrow, on the player just reached, and before the redraw. Merely
// browsing to a player can therefore change the stored value.
TEST(PlayerEditor, ArrivingOnASixShowsZeroAtOnce) {
  EditorHarness e;
  e.SetPlayers({"A", "B"});
  e.Stats(2)[PlayerFights] = 6;
  e.keys.Add(RightKey());
  e.Run();
  EXPECT_EQ(Trimmed(e.log.shown.back(), 16), "  M) Player fights    0");
}

TEST(PlayerEditor, StatusBits) {
  // Bits that no key here may touch. They must come through each toggle unchanged.
  const int32_t others = 1 | 4 | 16 | 128 | (1 << 30);
  const struct {
    const char* keys;
    int32_t owies, flags, expected;
  } cases[] = {
      {"n", 10, others, others | InInn},        {"nn", 10, others, others},
      {"o", 10, others | HasThundex, others},   {"t", 10, others, others},  // living: left alone
      {"t", 100, others, others | PlayedToday},                             // dead
      {"t", 100, others | PlayedToday, others}, {"NOT", 100, 0, InInn | HasThundex | PlayedToday},
  };
  for (const auto& c : cases) {
    EditorHarness e;
    e.SetPlayers({"A"});
    e.Stats(1)[Owies] = c.owies;
    e.Stats(1)[StatusFlags] = c.flags;
    e.keys.Type(c.keys);
    e.Run();
    EXPECT_EQ(e.Stats(1)[StatusFlags], c.expected) << c.keys;
  }
}

TEST(PlayerEditor, OtherKeysOnlyRedrawAndFlagsAreSet) {
  EditorHarness e;
  e.SetPlayers({"A", "B"});
  auto before = e.program.roster.playerStats;
  e.keys.Type("dxz1 \r");
  e.keys.Add(ExtendedKey(0x3C));  // F2
  e.Run();
  EXPECT_EQ(e.program.roster.playerStats, before);
  // Six typed keys, F2 and the final Q make eight reads, each with its own screen.
  EXPECT_EQ(e.log.shown.size(), 8u) << "one redraw per key";
  // Both flags are set by running the editor, even though no field changed.
  EXPECT_TRUE(e.program.flags.changesPending);
  EXPECT_TRUE(e.program.flags.playersDirty);
}

TEST(PlayerEditor, PlayThenNoLeavesThePlayer) {
  EditorHarness e;
  e.SetPlayers({"A", "B"});
  e.keys.Type("pn");
  e.Run();
  // N is also the key that toggles InInn, so a zero here shows that the answer did not reach the
  // key loop.
  EXPECT_EQ(e.Stats(1)[StatusFlags], 0) << "the N answered the question only";
  // The question stands on the row below the screen.
  EXPECT_EQ(Trimmed(e.log.shown[1], 22), "Are you sure you want to play as Real 1? (y/N)");
}

// With no players the editor works on the spare row 1, which exists even when the count is 0.
// Arrows stay there and edits go into it, but the count remains 0, so a later save writes none of
// it.
TEST(PlayerEditor, EmptyRoster) {
  EditorHarness e;
  CreateEmptyPlayerFile(e.program);
  LoadRoster(e.program);
  e.program.roster.currentPlayer = 1;
  e.keys.Add(RightKey());
  e.keys.Add(LeftKey());
  e.keys.Add(LeftKey());
  // Sets the alias and the experience, toggles the other fields, then asks for a deletion and
  // confirms it.
  e.keys.Type("aNew\re5\rkmnt!y");
  e.Run();
  const PlayerRoster& r = e.program.roster;
  EXPECT_EQ(r.playerCount, 0);
  EXPECT_EQ(r.currentPlayer, 1);
  EXPECT_EQ(r.playerText.size(), 2u);
  // The empty player: blank texts, zeros, so dead by the Owies rule.
  const Screen& first = e.log.shown[0];
  EXPECT_EQ(Trimmed(first, 5), "  Player's real name:");
  EXPECT_EQ(Trimmed(first, 9), "  E) Experience:      0");
  EXPECT_EQ(Trimmed(first, 15), "  K) Owies:           Dead");
  EXPECT_EQ(Trimmed(first, 16), "     Played Today:    No");
  // Entries 1 to 3 follow the three arrows, before the alias was typed.
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(Trimmed(e.log.shown[k], 6), "  A) Player's alias:") << "arrow " << k;
  // ! asks, and Y does nothing: no messages.dat is needed, none is made.
  EXPECT_EQ(Trimmed(e.log.shown.back(), 6), "  A) Player's alias:  New");
  EXPECT_FALSE(fs::exists(e.dir.path() / "messages.dat"));
  EXPECT_FALSE(fs::exists(e.dir.path() / "me010101.dat"));
  SaveRoster(e.program);
  EXPECT_EQ(ReadBytes(e.dir.path() / "player.dat"), " 0 \r\n");
}

// Row 0 is not a player, so an index of 0 must be corrected before the first screen is drawn.
TEST(PlayerEditor, OutOfRangeCurrentPlayerStartsAtOne) {
  EditorHarness e;
  e.SetPlayers({"A", "B"});
  e.program.roster.currentPlayer = 0;
  e.Run();
  EXPECT_EQ(Trimmed(e.log.shown[0], 5), "  Player's real name: Real 1");
}

}  // namespace
}  // namespace velk::test
