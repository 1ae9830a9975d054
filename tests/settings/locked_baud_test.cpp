#include <gtest/gtest.h>

#include "save/save.h"
#include "settings/menu_rows.h"
#include "shell/main_menu.h"
#include "shell/startup.h"
#include "support/test_support.h"

namespace velk::test {
namespace {

void Ask(Harness& h, std::string_view typed) {
  DrawMainMenu(h.program);
  h.keys.Type(typed);
  h.keys.Type("\r");
  ChangeSetting(h.program, LockedBaudSetting);
}

TEST(LockedBaud, PromptEchoesInMagentaOnRow15) {
  Harness h;
  Ask(h, "19200");
  EXPECT_EQ(h.RowTrimmed(15), "Enter locked baud rate: 19200");
  EXPECT_EQ(h.ColorAt(15, 1), 13);
  EXPECT_EQ(h.ColorAt(15, 25), 13);
  EXPECT_EQ(h.program.settings.lockedBaud, 19200);
  DrawMainMenu(h.program);
  EXPECT_EQ(h.RowTrimmed(9), "  L) Locked Baud:  19200");
}

TEST(LockedBaud, AnswersAsNumbers) {
  const std::pair<const char*, float> cases[] = {
      {"", 0}, {"fast", 0}, {"19,200", 19}, {"-300", -300}, {"  2400baud", 2400}, {"&H2580", 9600},
  };
  for (const auto& [typed, value] : cases) {
    Harness h;
    Ask(h, typed);
    EXPECT_EQ(h.program.settings.lockedBaud, value) << typed;
  }
}

TEST(LockedBaud, NegativeRateIsShownButNeverWritten) {
  Harness h;
  WriteBytes(h.File("locked.dat"), CrLf({" 2400 ", " 1 "}));
  Ask(h, "-300");
  DrawMainMenu(h.program);
  EXPECT_EQ(h.RowTrimmed(9), "  L) Locked Baud: -300");
  SaveAll(h.program);
  EXPECT_EQ(ReadBytes(h.File("locked.dat")), CrLf({" 2400 ", " 1 "}));
}

TEST(LockedBaud, SaveAllFollowsTheWriteRule) {
  {
    Harness h;  // a rate: written, with FOSSIL
    h.program.settings.lockedBaud = 19200;
    h.program.settings.fossilEnabled = 1;
    SaveAll(h.program);
    EXPECT_EQ(ReadBytes(h.File("locked.dat")), " 19200 \r\n 1 \r\n");
  }
  {
    Harness h;  // rate 0 with an existing file: rewritten
    WriteBytes(h.File("locked.dat"), CrLf({" 38400 ", " 0 "}));
    LoadSettings(h.program);
    h.program.settings.lockedBaud = 0;
    h.program.settings.fossilEnabled = 1;
    SaveAll(h.program);
    EXPECT_EQ(ReadBytes(h.File("locked.dat")), " 0 \r\n 1 \r\n");
  }
  {
    Harness h;  // rate 0 and no file: nothing, even with FOSSIL on
    h.program.settings.fossilEnabled = 1;
    SaveAll(h.program);
    EXPECT_FALSE(fs::exists(h.File("locked.dat")));
  }
}

TEST(Fossil, TogglesAndCountsOnFromOtherValues) {
  Harness h;
  ChangeSetting(h.program, FossilSetting);
  EXPECT_EQ(h.program.settings.fossilEnabled, 1);
  ChangeSetting(h.program, FossilSetting);
  EXPECT_EQ(h.program.settings.fossilEnabled, 0);
  h.program.settings.fossilEnabled = 3;
  ChangeSetting(h.program, FossilSetting);
  EXPECT_EQ(h.program.settings.fossilEnabled, 4);
  DrawMainMenu(h.program);
  EXPECT_EQ(h.RowTrimmed(10), "  F) Fossil Enabled: Yes");
}

}  // namespace
}  // namespace velk::test
