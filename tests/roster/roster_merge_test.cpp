// The merge's questions and the change log name a player's values alike, so
// a sysop asked about "Field 9" finds "Field 9" in the log.
#include <gtest/gtest.h>

#include <functional>

#include "changelog/file_changes.h"
#include "program/player_fields.h"
#include "roster/roster_merge.h"

namespace velk::test {
namespace {

PlayerRoster OnePlayer() {
  PlayerRow ann;
  ann.text = {"", "Ann Real", "Ann", "Stick", "Rags"};
  return RosterOf({ann});
}

using Change = std::function<void(PlayerRoster&, bool ours)>;

struct Merged {
  std::vector<Conflict> asked;  // each kept as ours
  GameValues fromGame;
};

// The base, the sysop's edit and the disk's, each side changing the player
// by `change`.
Merged Merge(const Change& change) {
  const PlayerRoster base = OnePlayer();
  PlayerRoster edited = base, disk = base;
  change(edited, true);
  change(disk, false);
  Merged m;
  MergeRoster(
      base, edited, disk,
      [&](const Conflict& c) {
        m.asked.push_back(c);
        return true;
      },
      m.fromGame);
  return m;
}

// Sets a statistic to 1 on our side, 2 on the disk's.
Change Stat(int field) {
  return [=](PlayerRoster& r, bool ours) { r.playerStats[1][field] = ours ? 1 : 2; };
}

// What the disk took from the game is noted under the value's label, the one
// the change log gives it.
TEST(RosterMerge, ValuesTakenFromTheDiskAreNamedAsTheLogNamesThem) {
  const struct {
    std::function<void(PlayerRoster&)> game;
    const char *field, *value;
  } cases[] = {
      {[](PlayerRoster& r) { r.playerText[1][WeaponName] = "Club"; }, "Weapon name", "Club"},
      {[](PlayerRoster& r) { r.playerStats[1][BankPebbles] = 7; }, "Pebbles in bank", "7"},
      {[](PlayerRoster& r) { r.playerStats[1][9] = 7; }, "Field 9", "7"},
      {[](PlayerRoster& r) { r.playerStats[1][PlayerFights] = 7; }, "Player fights", "7"},
      {[](PlayerRoster& r) { r.playerStats[1][StatusFlags] = InInn; }, "In the Inn", "Yes"},
      {[](PlayerRoster& r) { r.playerStats[1][StatusFlags] = StatusBit(5); }, "Status bit 5", "Yes"},
  };
  for (const auto& c : cases) {
    const Merged m = Merge([&](PlayerRoster& r, bool ours) {
      if (!ours) c.game(r);
    });
    EXPECT_TRUE(m.asked.empty()) << c.field;
    EXPECT_EQ(m.fromGame, (GameValues{{{"Ann Real", c.field}, c.value}}));

    PlayerRoster disk = OnePlayer();
    c.game(disk);
    const std::vector<velk::Change> logged =
        ChangesBetween("save", "player.dat", StateOfRoster(OnePlayer()), StateOfRoster(disk));
    ASSERT_EQ(logged.size(), 1u) << c.field;
    EXPECT_EQ(logged[0].field, c.field);
    EXPECT_EQ(logged[0].newValue, c.value);
  }
}

// A question names the value by the same label, in file order.
TEST(RosterMerge, QuestionsComeInFileOrderByLabel) {
  const Merged m = Merge([](PlayerRoster& r, bool ours) {
    Stat(16)(r, ours);
    Stat(14)(r, ours);
    r.playerText[1][ArmourName] = ours ? "Mail" : "Hide";
  });
  ASSERT_EQ(m.asked.size(), 3u);
  EXPECT_EQ(m.asked[0].field, "Armour name");
  EXPECT_EQ(m.asked[0].ours, "Mail");
  EXPECT_EQ(m.asked[0].theirs, "Hide");
  EXPECT_EQ(m.asked[1].field, "Field 14");
  EXPECT_EQ(m.asked[2].field, "Field 16");
  EXPECT_EQ(m.asked[2].ours, "1");
  EXPECT_EQ(m.asked[2].theirs, "2");
}

}  // namespace
}  // namespace velk::test
