/*
 * Drives the screen that sets the daily forest and player fights, through key presses, and checks
 * its layout, the cycling of both values, the flags it sets and the bytes of fights.dat. A player
 * value of -1 stands for the random choice and is shown as such. The tests on keys go through
 * ConfigHarness, which starts from 15 and -1 and adds the q that leaves the screen.
 */
#include <gtest/gtest.h>

#include "settings/fights_file.h"
#include "settings/general_config.h"
#include "support/test_support.h"

namespace velk::test {
namespace {

struct ConfigHarness : Harness {
  ConfigHarness() {
    program.settings.forestFightsPerDay = 15;
    program.settings.playerFightsPerDay = -1;
  }
  // The parameter hides the harness's own key queue, hence this->keys. Without the final q the
  // screen would go on waiting for keys.
  void Press(std::string_view keys) {
    this->keys.Type(keys);
    this->keys.Type("q");
    RunGeneralConfig(program);
  }
};

TEST(GeneralConfig, ScreenWithDefaults) {
  ConfigHarness h;
  DrawGeneralConfig(h.program);
  EXPECT_EQ(h.RowTrimmed(2), "                 Velkmoor General Configuration");
  EXPECT_EQ(h.RowTrimmed(5), "  F) Forest fights per day (5-45):  15");
  EXPECT_EQ(h.RowTrimmed(6), "  P) Player fights per day (0-10): Random (1-6)");
  EXPECT_EQ(h.RowTrimmed(7), "  D) Default values");
  EXPECT_EQ(h.RowTrimmed(8), "  Q) Quit");
  EXPECT_EQ(h.ColorAt(2, 18), 13);
  // Columns 38 and 36 lie on the values themselves, the 5 of 15 and the R of Random, which are
  // drawn in 15 while the title is in 13.
  EXPECT_EQ(h.ColorAt(5, 38), 15);
  EXPECT_EQ(h.ColorAt(6, 36), 15);
  EXPECT_EQ(h.console.screen.row, 10);
  EXPECT_EQ(h.console.screen.column, 1);
}

// The values after a run of keys from a starting pair (forest, player).
TEST(GeneralConfig, CyclesTable) {
  struct Case {
    const char* name;
    float forest, player;
    std::string keys;
    float forestAfter, playerAfter;
  };
  // Forest goes from 45 to 5, and player from 10 to -1, so 11 presses lead from -1 through 0 to
  // 10. The wrap happens at the top value alone: 50 counts on to 52 instead of being pulled back
  // into range.
  const Case cases[] = {
      {"F thirty times from 15 gives 45", 15, -1, std::string(30, 'f'), 45, -1},
      {"the thirty-first F wraps to 5", 15, -1, std::string(31, 'F'), 5, -1},
      {"P eleven times from Random gives 10", 15, -1, std::string(11, 'p'), 15, 10},
      {"the twelfth P gives Random", 15, -1, std::string(12, 'p'), 15, -1},
      {"a value above the cycle counts on", 50, 3, "ff", 52, 3},
      {"a value below the cycle counts up into it", 3, 3, "fff", 6, 3},
      {"D restores the defaults", 40, 7, "d", 15, -1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // A new harness for each case keeps values, flags and leftover keys from reaching the next
    // one.
    ConfigHarness h;
    h.program.settings.forestFightsPerDay = k.forest;
    h.program.settings.playerFightsPerDay = k.player;
    h.Press(k.keys);
    EXPECT_EQ(h.program.settings.forestFightsPerDay, k.forestAfter);
    EXPECT_EQ(h.program.settings.playerFightsPerDay, k.playerAfter);
  }
}

TEST(GeneralConfig, DefaultsAndFlags) {
  ConfigHarness h;
  h.Press("d");
  EXPECT_TRUE(h.program.flags.changesPending);
  EXPECT_TRUE(h.program.flags.fightsDirty);
  ConfigHarness quitOnly;
  // x is ignored, so this is a visit without a change: the fights are marked dirty on the way out,
  // but no change is pending.
  quitOnly.Press("x");
  EXPECT_FALSE(quitOnly.program.flags.changesPending);
  EXPECT_TRUE(quitOnly.program.flags.fightsDirty);
}

// The second number starts after 14 columns whatever the first one's width: " 5 " is one character
// shorter than " 15 " and gets 11 spaces instead of 10.
TEST(GeneralConfig, FightsFileBytes) {
  const struct {
    float forest, player;
    std::string bytes;
  } cases[] = {
      {15, -1, " 15 " + std::string(10, ' ') + "-1 \r\n"},
      {45, 10, " 45 " + std::string(10, ' ') + " 10 \r\n"},
      {5, 0, " 5 " + std::string(11, ' ') + " 0 \r\n"},
  };
  for (const auto& c : cases) {
    Harness h;
    h.program.settings.forestFightsPerDay = c.forest;
    h.program.settings.playerFightsPerDay = c.player;
    WriteFightsFile(h.program);
    EXPECT_EQ(ReadBytes(h.File("fights.dat")), c.bytes);
  }
}

}  // namespace
}  // namespace velk::test
