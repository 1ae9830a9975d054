// Key U of the player editor: each press takes back the newest change to the
// player shown, back to the values as loaded, and says when there is none.
#include <gtest/gtest.h>

#include "editor_fixture.h"
#include "recordfile/record_writer.h"
#include "roster/player_file.h"

namespace velk::test {
namespace {

// The screens on which "Nothing to undo" stood below the editor, waiting for
// its key.
int NothingToUndoShown(const EditorHarness& e) {
  int count = 0;
  for (const Screen& s : e.log.shown) {
    if (Trimmed(s, 22) != "Nothing to undo") continue;
    EXPECT_EQ(ColorOf(s, 22, 1), 12);
    ++count;
  }
  return count;
}

TEST(PlayerUndo, TakesBackOneChangeAtATimeToTheValuesAsLoaded) {
  // Four changes, then more and more presses of U: the newest goes first.
  const std::string edits =
      "e500\r"
      "aNew\r"
      "n"
      "k";
  const struct {
    int undos;
    int32_t experience;
    const char* alias;
    int32_t flags, owies;
  } cases[] = {
      {0, 500, "New", InInn, 0}, {1, 500, "New", InInn, 10}, {2, 500, "New", 0, 10},
      {3, 500, "P1", 0, 10},     {4, 102, "P1", 0, 10},
  };
  for (const auto& c : cases) {
    EditorHarness e;
    e.SetPlayers({"P1", "P2"});
    const PlayerValues loaded = ValuesOf(e.program.roster, 1);
    e.keys.Type(edits + std::string(static_cast<size_t>(c.undos), 'u'));
    e.Run();
    EXPECT_EQ(e.Stats(1)[Experience], c.experience) << c.undos;
    EXPECT_EQ(e.Text(1)[Alias], c.alias) << c.undos;
    EXPECT_EQ(e.Stats(1)[StatusFlags], c.flags) << c.undos;
    EXPECT_EQ(e.Stats(1)[Owies], c.owies) << c.undos;
    if (c.undos == 4) {
      EXPECT_TRUE(ValuesOf(e.program.roster, 1) == loaded) << "every field as loaded";
    }
    EXPECT_EQ(NothingToUndoShown(e), 0) << c.undos;
  }
}

TEST(PlayerUndo, SaysNothingToUndo) {
  // `keys` end in one U too many: its message waits for a key of its own.
  const struct {
    const char* name;
    int32_t playerFights;
    const char* keys;
    int32_t experience;
  } cases[] = {
      {"at the start, U then U", 2, "uu", 102},
      {"at the start, U then another key", 2, "ux", 102},
      {"after the only change was taken back", 2, "e7\ruux", 102},
      {"answers that changed nothing are no change", 2,
       "e\re0\rt"
       "ux",
       102},
      {"a 6 of player fights turning into 0 is no change", 6, "e\rux", 102},
  };
  for (const auto& c : cases) {
    EditorHarness e;
    e.SetPlayers({"P1"});
    e.Stats(1)[PlayerFights] = c.playerFights;
    e.keys.Type(c.keys);
    e.Run();
    EXPECT_EQ(NothingToUndoShown(e), 1) << c.name;
    EXPECT_EQ(e.Stats(1)[Experience], c.experience) << c.name;
    EXPECT_EQ(e.Stats(1)[PlayerFights], c.playerFights == 6 ? 0 : c.playerFights) << c.name;
  }
}

TEST(PlayerUndo, PlayerFightsStepBackOneByOne) {
  EditorHarness e;
  e.SetPlayers({"P1"});
  e.Stats(1)[PlayerFights] = 4;
  e.keys.Type(
      "mmm"
      "u");  // 5, 0 (the 6 wrapped), 1; back to 0
  e.Run();
  EXPECT_EQ(e.Stats(1)[PlayerFights], 0);
  EditorHarness f;
  f.SetPlayers({"P1"});
  f.Stats(1)[PlayerFights] = 4;
  f.keys.Type(
      "mmm"
      "uuu");
  f.Run();
  EXPECT_EQ(f.Stats(1)[PlayerFights], 4);
}

TEST(PlayerUndo, EachPlayerHasItsOwnChanges) {
  EditorHarness e;
  e.SetPlayers({"P1", "P2", "P3"});
  e.keys.Type("e11\r");
  e.keys.Add(RightKey());
  e.keys.Type(
      "aTwo\r"
      "e22\r"
      "u");           // player 2's experience back
  e.keys.Type("u");   // and its alias
  e.keys.Type("ux");  // nothing left for player 2
  e.keys.Add(LeftKey());
  e.Run();
  EXPECT_EQ(e.Text(2)[Alias], "P2");
  EXPECT_EQ(e.Stats(2)[Experience], 202);
  EXPECT_EQ(e.Stats(1)[Experience], 11) << "player 1 untouched by player 2's undo";
  EXPECT_EQ(NothingToUndoShown(e), 1);

  // Leaving the editor keeps the changes of the run: back in, U still
  // takes back player 1's.
  e.keys.Type("u");
  e.Run();
  EXPECT_EQ(e.Stats(1)[Experience], 102);
}

TEST(PlayerUndo, ChangesFollowAPlayerMovedByADeletion) {
  // Player 1 and player 3 are changed; player 1 is deleted and player 3
  // moves into its row. Only player 3's change is there to take back.
  EditorHarness e;
  e.SetPlayers({"P1", "P2", "P3"});
  e.keys.Type("e11\r");
  e.keys.Add(EndKey());
  e.keys.Type("e33\r");
  e.keys.Add(HomeKey());
  e.keys.Type(
      "!y"
      "u"
      "ux");
  e.Run();
  EXPECT_EQ(e.program.roster.playerCount, 2);
  EXPECT_EQ(e.Text(1)[RealName], "Real 3");
  EXPECT_EQ(e.Stats(1)[Experience], 302);
  EXPECT_EQ(NothingToUndoShown(e), 1) << "the deleted player's change is not applied to player 3";
}

// Players P1..P3 loaded from player.dat, which the game then rewrites with
// `change` made to them.
template <class Change>
void GameRewritesPlayerFile(EditorHarness& e, Change change) {
  e.SetPlayers({"P1", "P2", "P3"});
  SaveRoster(e.program);
  LoadRoster(e.program);
  PlayerRoster disk = e.program.roster;
  change(disk);
  RecordWriter out(e.dir.path(), "player.dat");
  WriteRoster(disk, out);
  out.Commit();
}

// The save of play-as (no drop file, so the editor goes on) merges what the
// game wrote meanwhile; U then takes back only the sysop's own changes.
TEST(PlayerUndo, WhatASaveMergedInFromTheGameStays) {
  EditorHarness e;
  GameRewritesPlayerFile(e, [](PlayerRoster& disk) {
    disk.playerStats[3][BankPebbles] = 9999;
    disk.playerStats[3][StatusFlags] |= HasThundex;
    disk.playerStats[3][Strength] = 77;
  });
  e.keys.Add(EndKey());
  e.keys.Type(
      "e33\r"
      "n"
      "h55\r");
  e.keys.Type(
      "py"
      "n");           // strength changed on both sides: the game's 77 is kept
  e.keys.Type("xx");  // the keys after the merge's report and "No dorinfo1.def ..."
  e.keys.Type(
      "uuu"
      "ux");
  e.Run();
  EXPECT_EQ(e.Stats(3)[Strength], 77) << "no longer the sysop's 55: stays";
  EXPECT_EQ(e.Stats(3)[Experience], 302);
  EXPECT_EQ(e.Stats(3)[StatusFlags], HasThundex);
  EXPECT_EQ(e.Stats(3)[BankPebbles], 9999);
  EXPECT_EQ(NothingToUndoShown(e), 1);
}

// The game took player 2 out while the sysop changed it; after the merge
// player 3 stands in row 2, and player 2's change is never put onto it.
TEST(PlayerUndo, AStepNeverLandsOnAnotherPlayerAfterAMerge) {
  EditorHarness e;
  GameRewritesPlayerFile(e, [](PlayerRoster& disk) { disk.RemovePlayer(2); });
  e.keys.Add(RightKey());
  e.keys.Type(
      "e22\r"
      "py"
      "xx");
  e.keys.Add(HomeKey());
  e.keys.Add(RightKey());
  e.keys.Type("ux");
  e.Run();
  ASSERT_EQ(e.program.roster.playerCount, 2);
  EXPECT_EQ(e.Text(2)[RealName], "Real 3");
  EXPECT_EQ(e.Stats(2)[Experience], 302);
  EXPECT_EQ(NothingToUndoShown(e), 1);
}

}  // namespace
}  // namespace velk::test
