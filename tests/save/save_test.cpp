/*
 * Runs the whole program on keys queued in advance and then checks which data files were written,
 * byte for byte. Leaving the program shows up as a QuitRequest exception, so a test that reaches
 * its file checks has got past the question about saving. Keys are used up in order, one per
 * prompt, so a new prompt or a changed menu letter shifts all the answers after it. A few tests
 * call ConfirmQuit or SaveAll directly to look at one step alone.
 */
#include <gtest/gtest.h>

#include "program/exits.h"
#include "roster/player_file.h"
#include "save/save.h"
#include "shell/main_menu.h"
#include "shell/startup.h"
#include "support/test_support.h"

namespace velk::test {
namespace {

// The first number with its spaces is padded to 14 columns: 4 characters and 10 spaces here. The
// minus sign takes the column that is blank before a positive second number.
const std::string DefaultFights = " 15 " + std::string(10, ' ') + "-1 \r\n";

// The keys have to be queued before the program starts, since it reads them while it runs. Coming
// back without QuitRequest fails the test.
void RunUntilQuit(Harness& h, std::string_view keys) {
  h.keys.Type(keys);
  EXPECT_THROW(RunProgram(h.program), QuitRequest);
}

TEST(Quit, WithoutChangesEndsAtOnceAndTouchesNothing) {
  Harness h;
  WriteBytes(h.File("player.dat"), " 0 \r\n");
  // Written without the padding and second line a save would give it, so a rewrite would change
  // the bytes. The write time checked below also catches a rewrite with equal bytes.
  WriteBytes(h.File("locked.dat"), CrLf({"19200"}));
  auto before = fs::last_write_time(h.File("locked.dat"));
  RunUntilQuit(h, "q");
  EXPECT_EQ(ReadBytes(h.File("locked.dat")), "19200\r\n");
  EXPECT_EQ(fs::last_write_time(h.File("locked.dat")), before);
  EXPECT_EQ(h.keys.Remaining(), 0u);
  EXPECT_EQ(h.RowTrimmed(2), "");  // the screen was cleared
}

// The arrow key and x must leave the question standing, c returns to the menu with the change
// still pending, and so the next q asks again. The final n drops the FOSSIL change, which is why
// locked.dat never appears.
TEST(Quit, QuestionIgnoresOtherKeysAndCancelReturnsToTheMenu) {
  Harness h;
  h.keys.Type("f");  // FOSSIL on: something may have changed
  h.keys.Type("q");
  h.keys.Add(UpKey());
  h.keys.Type("xc");  // cancel
  h.keys.Type("qn");  // asked again
  EXPECT_THROW(RunProgram(h.program), QuitRequest);
  EXPECT_FALSE(fs::exists(h.File("locked.dat")));
  EXPECT_FALSE(fs::exists(h.File("fights.dat")));
}

TEST(Quit, QuestionRowsAndColoursThenCancel) {
  Harness h;
  h.program.flags.changesPending = true;
  // The menu is drawn first because the question is placed below it, on row 15.
  DrawMainMenu(h.program);
  h.keys.Type("c");
  ConfirmQuit(h.program);
  EXPECT_EQ(h.RowTrimmed(15), "Save changes? (Yes, No, Cancel)");
  EXPECT_EQ(h.ColorAt(15, 1), 13);
  // Column 15 is the opening bracket, where the colour changes from the question's 13 to the
  // choices' 7.
  EXPECT_EQ(h.ColorAt(15, 15), 7);
  EXPECT_EQ(h.console.screen.row, 16);
}

// Who holds the files open is looked at again at the question; declining
// to replace a file held open goes back to the menu with the edits kept.
TEST(Quit, DecliningToReplaceAFileHeldOpenGoesBackToTheMenu) {
  Harness h;
  WriteBytes(h.File("player.dat"), " 0 \r\n");
  WriteBytes(h.File("locked.dat"), CrLf({" 2400 ", " 0 "}));
  std::vector<std::pair<int, std::string>> nodes;
  // Reads `nodes` by reference on each call, so the node added in mid-run is found at the next
  // look although the list was empty at start-up.
  h.program.platform.holders = [&](const std::vector<WatchedFile>& files) {
    return NodesHolding({"locked.dat"}, nodes)(files);
  };
  h.keys.Type("l9600\r");
  std::string afterDeclining;
  // Key indexes count from 0: l9600 and Enter are 0 to 5, the first q is 6, y is 7, n is 8 and the
  // second q is 9. Index 9 is therefore the first moment after declining at which the file can be
  // read.
  h.keys.beforeKey = [&](size_t index, const std::string&) {
    if (index == 6) nodes = {{4711, "dosbox"}};  // a node enters the game at Q
    if (index == 9) afterDeclining = ReadBytes(h.File("locked.dat"));
  };
  RunUntilQuit(h, "qynqyy");
  // One screen is kept for each of the 12 keys, so shown[7] is what stood there when key 7 was
  // about to be read.
  ASSERT_EQ(h.log.shown.size(), 12u);
  EXPECT_EQ(Trimmed(h.log.shown[6], 20), "") << "the menu drawn before the node came";
  const Screen& asked = h.log.shown[7];
  EXPECT_EQ(Trimmed(asked, 15), "Save changes? (Yes, No, Cancel)");
  EXPECT_EQ(Trimmed(asked, 20), "  4711    dosbox           locked.dat");
  EXPECT_EQ(Trimmed(h.log.shown[8], 16), "1 process has locked.dat open: 4711 dosbox.");
  EXPECT_EQ(afterDeclining, CrLf({" 2400 ", " 0 "}));
  EXPECT_EQ(Trimmed(h.log.shown[9], 7), "  P) Player Editor") << "back on the menu";
  EXPECT_EQ(ReadBytes(h.File("locked.dat")), " 9600 \r\n 0 \r\n") << "saved at the second Y";
}

// Neither the fights nor the monsters were touched, so their files are not created by a save that
// was answered with yes.
TEST(Quit, SavingOnlyTheLockedBaudWritesLockedFileAlone) {
  Harness h;
  WriteBytes(h.File("player.dat"), " 0 \r\n");
  RunUntilQuit(h, "l19200\rfqy");
  EXPECT_EQ(ReadBytes(h.File("locked.dat")), " 19200 \r\n 1 \r\n");
  EXPECT_FALSE(fs::exists(h.File("fights.dat")));
  EXPECT_FALSE(fs::exists(h.File("monster.dat")));
}

// Opening the configuration marks the fights as dirty but sets no pending change, and the question
// depends on the latter. The last q therefore ends the program at once and nothing is saved.
TEST(Quit, ConfigScreenAloneSetsNoQuestion) {
  Harness h;
  RunUntilQuit(h,
               "cq"
               "q");
  EXPECT_FALSE(fs::exists(h.File("fights.dat")));
}

// D counts as a change even when the values were the defaults already, so the question comes up
// and yes writes them.
TEST(Quit, ConfigChangeSavedWritesFightsFile) {
  Harness h;
  RunUntilQuit(h,
               "cdq"
               "qy");
  EXPECT_EQ(ReadBytes(h.File("fights.dat")), DefaultFights);
  EXPECT_FALSE(fs::exists(h.File("locked.dat")));
}

TEST(Quit, AnswerNoWritesNothing) {
  Harness h;
  RunUntilQuit(h,
               "cfq"
               "l300\r"
               "qn");
  EXPECT_FALSE(fs::exists(h.File("fights.dat")));
  EXPECT_FALSE(fs::exists(h.File("locked.dat")));
}

// changesPending is left alone: SaveAll goes by the flags for each file, and the pending flag
// matters to the question before it. An empty roster is still written, as a count of 0.
TEST(SaveAll, WritesInItsOrderAsTheFlagsAsk) {
  Harness h;
  Program& p = h.program;
  p.settings.forestFightsPerDay = 45;
  p.settings.playerFightsPerDay = 10;
  p.flags.fightsDirty = true;
  p.flags.playersDirty = true;
  p.roster.Reset(0);
  SaveAll(p);
  EXPECT_EQ(ReadBytes(h.File("fights.dat")), " 45 " + std::string(10, ' ') + " 10 \r\n");
  EXPECT_EQ(ReadBytes(h.File("player.dat")), " 0 \r\n");
  EXPECT_FALSE(fs::exists(h.File("locked.dat")));
}

// A text typed with a Ctrl-Z in it is saved without it: in the file the
// byte would end the data, and the roster would no longer load.
TEST(Quit, SavedRosterLoadsAgainAfterCtrlZWasTyped) {
  Harness h;
  WriteBytes(h.File("player.dat"),
             CrLf({" 2 ", "Ann", "Ann",  "Stick", "Rags", " 1 ",  " 2 ",  " 3 ",  " 4 ",  " 5 ",  " 6 ",
                   " 7 ", " 8 ", " 9 ",  " 10 ",  " 11 ", " 12 ", " 13 ", " 14 ", " 15 ", " 16 ", " 17 ",
                   "Bob", "Bob", "Club", "Hide",  " 1 ",  " 2 ",  " 3 ",  " 4 ",  " 5 ",  " 6 ",  " 7 ",
                   " 8 ", " 9 ", " 10 ", " 11 ",  " 12 ", " 13 ", " 14 ", " 15 ", " 16 ", " 17 "}));
  WriteBytes(h.File("time.dat"), CrLf({"12-22-2026"}));
  // The escape \x1a ends before Z because Z is no hex digit; a letter from A to F there would be
  // read as part of it. The two q keys leave the player editor and then the program, and y saves.
  RunUntilQuit(h, "pa\x1aZo\x1a\rqqy");
  LoadRoster(h.program);
  ASSERT_EQ(h.program.roster.playerCount, 2);
  EXPECT_EQ(h.program.roster.playerText[1][2], "Zo");
  // Bob comes after the edited text in the file, so finding him shows that reading went on past
  // it.
  EXPECT_EQ(h.program.roster.playerText[2][1], "Bob");
}

}  // namespace
}  // namespace velk::test
