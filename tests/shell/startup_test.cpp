/*
 * Runs the whole program in process on a scratch game directory and checks how start-up reads the
 * settings and player files. The files a test needs are written before RunProgram starts, with a
 * new Harness for each run. Where start-up should succeed, a scripted Q ends the run with
 * QuitRequest, and the loaded settings or the files on disk are compared. Where it should fail, no
 * key is typed and the number of the FatalError is compared.
 */
#include <gtest/gtest.h>

#include "base/fatal_error.h"
#include "program/exits.h"
#include "shell/startup.h"
#include "support/test_support.h"

namespace velk::test {
namespace {

// Runs start-up and the menu with the given keys; the script must end the run.
void RunUntilQuit(Harness& h) { EXPECT_THROW(RunProgram(h.program), QuitRequest); }

// Gives -1 when the run ends in any way other than a FatalError, so a start-up that wrongly
// succeeds shows as a mismatch with the expected number.
int FatalNumber(Harness& h) {
  try {
    RunProgram(h.program);
  } catch (const FatalError& e) {
    return e.number;
  } catch (...) {
  }
  return -1;
}

TEST(Startup, WithoutSettingsFilesUsesDefaultsAndCreatesPlayerFile) {
  Harness h;
  h.keys.Type("q");
  RunUntilQuit(h);
  EXPECT_EQ(ReadBytes(h.File("player.dat")), " 0 \r\n");
  EXPECT_EQ(h.program.settings.forestFightsPerDay, 15);
  EXPECT_EQ(h.program.settings.playerFightsPerDay, -1);
  EXPECT_EQ(h.program.settings.maintenanceDate, "");
  EXPECT_EQ(h.program.settings.compPlayNames[1], "");
}

TEST(Startup, ReadsEverySettingsFile) {
  Harness h;
  WriteBytes(h.File("fights.dat"), " 30 " + std::string(10, ' ') + " 4 \r\n");
  WriteBytes(h.File("time.dat"), "  12-21-2026 ,rest\r\n");
  WriteBytes(h.File("locked.dat"), CrLf({" 19200 ", " 1 "}));
  WriteBytes(h.File("compplay.dat"), CrLf({"Bog Wight", " Marsh, Hag ", "Old Crook", "ignored"}));
  h.keys.Type("q");
  RunUntilQuit(h);
  const Settings& s = h.program.settings;
  EXPECT_EQ(s.forestFightsPerDay, 30);
  EXPECT_EQ(s.playerFightsPerDay, 4);
  // Leading blanks are dropped and the text ends at the comma, but the blank before the comma
  // stays.
  EXPECT_EQ(s.maintenanceDate, "12-21-2026 ");
  EXPECT_EQ(s.lockedBaud, 19200);
  EXPECT_EQ(s.fossilEnabled, 1);
  // Names are taken as whole lines, so the comma and the outer blanks survive.
  EXPECT_EQ(s.compPlayNames[2], " Marsh, Hag ");
  EXPECT_EQ(s.compPlayNames[3], "Old Crook");
}

TEST(Startup, LockedFileWithOneNumberKeepsFossilOff) {
  Harness h;
  WriteBytes(h.File("locked.dat"), CrLf({" 2400 "}));
  h.keys.Type("q");
  RunUntilQuit(h);
  EXPECT_EQ(h.program.settings.lockedBaud, 2400);
  EXPECT_EQ(h.program.settings.fossilEnabled, 0);
}

TEST(Startup, ShortSettingsFilesStopWithError62AndChangeNothing) {
  const std::pair<const char*, std::string> cases[] = {
      {"fights.dat", ""},
      {"fights.dat", " 15 \r\n"},
      {"time.dat", ""},
      {"locked.dat", ""},
      {"compplay.dat", CrLf({"one", "two"})},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(std::string(name) + " holding " + std::to_string(bytes.size()) + " bytes");
    Harness h;
    // With a valid empty roster in place, the shortage can only come from the file under test.
    WriteBytes(h.File("player.dat"), " 0 \r\n");
    WriteBytes(h.File(name), bytes);
    EXPECT_EQ(FatalNumber(h), InputPastEnd);
    EXPECT_EQ(ReadBytes(h.File(name)), bytes);
  }
}

TEST(Startup, PlayerCountOutsideTheTableIsError9) {
  for (const char* count : {" 909 ", "-1 "}) {
    SCOPED_TRACE(count);
    Harness h;
    WriteBytes(h.File("player.dat"), CrLf({count}));
    EXPECT_EQ(FatalNumber(h), SubscriptOutOfRange);
  }
}

TEST(Startup, ShortPlayerFileIsError62) {
  Harness h;
  WriteBytes(h.File("player.dat"), CrLf({" 1 ", "Real", "Alias"}));
  EXPECT_EQ(FatalNumber(h), InputPastEnd);
}

TEST(Startup, UpperCasePlayerFileIsUsedAndNoSecondOneAppears) {
  Harness h;
  WriteBytes(h.File("PLAYER.DAT"), " 0 \r\n");
  h.keys.Type("q");
  RunUntilQuit(h);
  EXPECT_FALSE(fs::exists(h.File("player.dat")));
}

}  // namespace
}  // namespace velk::test
