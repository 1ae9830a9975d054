#include <gtest/gtest.h>

#include "program/exits.h"
#include "roster/player_file.h"
#include "shell/save.h"
#include "shell/startup.h"
#include "support/test_support.h"

namespace velk::test {
namespace {

const std::string OtherProgramsRoster = " 1 \r\n" + CrLf({"Real", "Alias", "W", "A"}) +
                                        CrLf({" 1 ", " 2 ", " 3 ", " 4 ", " 5 ", " 6 ", " 7 ", " 8 ", " 9 ",
                                              " 10 ", " 11 ", " 12 ", " 13 ", " 14 ", " 15 ", " 16 ", " 17 "});

// Loads an empty roster and FOSSIL on with the settings, as start-up does,
// then lets another program rewrite player.dat.
struct ChangedOnDiskHarness : Harness {
  ChangedOnDiskHarness() {
    WriteBytes(File("player.dat"), " 0 \r\n");
    WriteBytes(File("locked.dat"), CrLf({" 2400 ", " 0 "}));
    LoadSettings(program);
    LoadRoster(program);
    program.flags.changesPending = 1;
    program.flags.playersDirty = 1;
    program.settings.fossilEnabled = 1;
    WriteBytes(File("player.dat"), OtherProgramsRoster);
  }
};

TEST(ChangedOnDisk, AnswerNoKeepsTheOtherProgramsFileAndSavesTheRest) {
  ChangedOnDiskHarness h;
  h.keys.Type("n");
  SaveAll(h.program);
  EXPECT_EQ(ReadBytes(h.File("player.dat")), OtherProgramsRoster);
  EXPECT_EQ(ReadBytes(h.File("locked.dat")), CrLf({" 2400 ", " 1 "}));
  EXPECT_EQ(h.RowTrimmed(1), "player.dat was changed by another program since it was loaded.");
  EXPECT_EQ(h.RowTrimmed(2), "Overwrite it? (y/N)");
  EXPECT_EQ(h.ColorAt(1, 1), 12);
}

TEST(ChangedOnDisk, AnswerYesOverwritesAndAsksNoMoreForOurOwnWrite) {
  ChangedOnDiskHarness h;
  h.keys.Type("y");
  SaveAll(h.program);
  EXPECT_EQ(ReadBytes(h.File("player.dat")), " 0 \r\n");
  SaveAll(h.program);   // our own write is not a change by another program
  EXPECT_EQ(h.keys.Remaining(), 0u);
}

TEST(ChangedOnDisk, UnchangedFilesAreWrittenWithoutAQuestion) {
  Harness h;
  WriteBytes(h.File("player.dat"), " 0 \r\n");
  h.keys.Type("cfq" "l2400\r" "qy");
  EXPECT_THROW(RunProgram(h.program), QuitRequest);
  EXPECT_EQ(ReadBytes(h.File("locked.dat")), CrLf({" 2400 ", " 0 "}));
  EXPECT_EQ(ReadBytes(h.File("fights.dat")), " 16 " + std::string(10, ' ') + "-1 \r\n");
}

TEST(ChangedOnDisk, AFileThatAppearedSinceStartUpIsAskedAbout) {
  Harness h;
  WriteBytes(h.File("player.dat"), " 0 \r\n");
  h.keys.Type("cfq" "q");
  h.keys.Type("y");   // save
  h.keys.Type("n");   // keep the fights.dat another program wrote meanwhile
  // The game writes fights.dat while the editor waits at the question.
  h.keys.beforeKey = [&](size_t, const std::string& key) {
    if (key == "y") WriteBytes(h.File("fights.dat"), " 20 \r\n");
  };
  EXPECT_THROW(RunProgram(h.program), QuitRequest);
  EXPECT_EQ(ReadBytes(h.File("fights.dat")), " 20 \r\n");
}

}  // namespace
}  // namespace velk::test
