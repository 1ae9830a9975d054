#include <gtest/gtest.h>

#include "settings/general_config.h"
#include "support/test_support.h"

namespace velk::test {
namespace {

struct ConfigRun : Harness {
  ConfigRun() {
    program.settings.forestFightsPerDay = 15;
    program.settings.playerFightsPerDay = -1;
  }
  void Press(std::string_view keys) {
    this->keys.Type(keys);
    this->keys.Type("q");
    RunGeneralConfig(program);
  }
};

TEST(GeneralConfig, ScreenWithDefaults) {
  ConfigRun h;
  DrawGeneralConfig(h.program);
  EXPECT_EQ(h.RowTrimmed(2), "                 Velkmoor General Configuration");
  EXPECT_EQ(h.RowTrimmed(5), "  F) Forest fights per day (5-45):  15");
  EXPECT_EQ(h.RowTrimmed(6), "  P) Player fights per day (0-10): Random (1-6)");
  EXPECT_EQ(h.RowTrimmed(7), "  D) Default values");
  EXPECT_EQ(h.RowTrimmed(8), "  Q) Quit");
  EXPECT_EQ(h.ColorAt(2, 18), 13);
  EXPECT_EQ(h.ColorAt(5, 38), 15);
  EXPECT_EQ(h.ColorAt(6, 36), 15);
  EXPECT_EQ(h.console.screen.row, 10);
  EXPECT_EQ(h.console.screen.column, 1);
}

TEST(GeneralConfig, ForestFightsCycleWrapsAfter45) {
  ConfigRun h;
  h.Press(std::string(30, 'f'));
  EXPECT_EQ(h.program.settings.forestFightsPerDay, 45);
  ConfigRun again;
  again.Press(std::string(31, 'F'));
  EXPECT_EQ(again.program.settings.forestFightsPerDay, 5);
}

TEST(GeneralConfig, PlayerFightsCycleThroughRandom) {
  ConfigRun h;
  h.Press(std::string(11, 'p'));
  EXPECT_EQ(h.program.settings.playerFightsPerDay, 10);
  ConfigRun again;
  again.Press(std::string(12, 'p'));
  EXPECT_EQ(again.program.settings.playerFightsPerDay, -1);
}

TEST(GeneralConfig, ValuesOutsideTheCycleCountOn) {
  ConfigRun h;
  h.program.settings.forestFightsPerDay = 50;
  h.program.settings.playerFightsPerDay = 3;
  h.Press("ff");
  EXPECT_EQ(h.program.settings.forestFightsPerDay, 52);
  ConfigRun low;
  low.program.settings.forestFightsPerDay = 3;
  low.Press("fff");
  EXPECT_EQ(low.program.settings.forestFightsPerDay, 6);
}

TEST(GeneralConfig, DefaultsAndFlags) {
  ConfigRun h;
  h.Press("d");
  EXPECT_EQ(h.program.flags.changesPending, 1);
  EXPECT_EQ(h.program.flags.fightsDirty, 1);
  ConfigRun quitOnly;
  quitOnly.Press("x");
  EXPECT_EQ(quitOnly.program.flags.changesPending, 0);
  EXPECT_EQ(quitOnly.program.flags.fightsDirty, 1);
}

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
