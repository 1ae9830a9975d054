/*
 * Runs the wizard that writes VELK2.BAT in scratch directories, feeding it typed keys and checking
 * the screen rows, colours and file bytes that result. DosScratch makes the directory,
 * WizardHarness adds a game and a BBS directory inside it, and Batch builds the expected file.
 * Keys are queued before RunBatchFileWizard is called, so they must stand in the order the
 * questions come. Where Remaining() is checked to be 0, the wizard has read every key it was
 * given.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "base/fatal_error.h"
#include "door/batch_wizard.h"
#include "door/dos_path.h"
#include "support/test_support.h"

namespace velk::test {
namespace {

// The host temp dir in DOS form, e.g. C:\tmp\velk-test-12-3.
std::string Dos(const fs::path& p) { return DosFormOf(p); }

// Builds the file the wizard should write. bbsPath must end in a backslash, since the drop file
// name is put straight after it; gameDir must not be empty, and gets a backslash only if it lacks
// one. C:\BBS\, door.sys and C:\G give "copy C:\BBS\door.sys C:\G\door.sys".
std::string Batch(const std::string& bbsPath, const std::string& drop, const std::string& gameDir) {
  std::string joined = gameDir.back() == '\\' ? gameDir + drop : gameDir + "\\" + drop;
  return CrLf({"@echo off", "copy " + bbsPath + drop + " " + joined, "cd " + gameDir, "velk.exe", "cd " + bbsPath});
}

// A scratch directory DOS could use (the usual one's name is longer than
// 8.3, and the wizard would point that out).
struct DosScratch {
  // The name has at most 8 characters: vw, up to five digits of the process id and one of the
  // counter. Process 123456 starts with vw234560. Names come round again after ten, so whatever is
  // left under the name is removed first.
  DosScratch() {
    static int counter = 0;
    path = fs::path("/tmp") / ("vw" + std::to_string(getpid() % 100000) + std::to_string(counter++ % 10));
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~DosScratch() {
    // With an error code remove_all reports a failure there instead of throwing, which must not
    // happen in a destructor.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  fs::path path;
};

// DosScratch has to stay the first base: bases are built in the order listed, so path is set and
// its directory exists when Harness receives it. They are destroyed in reverse, so the directory
// goes last.
struct WizardHarness : DosScratch, Harness {
  WizardHarness() : Harness(path) {
    fs::create_directory(File("game"));
    fs::create_directory(File("BBS"));
    program.gameDir = File("game");
  }
  std::string BatchFile() const { return ReadBytes(File("BBS") / "velk2.bat"); }
};

TEST(BatchWizard, ScreenAndFileForADosFormAnswer) {
  WizardHarness w;
  // Typed in lower case; the directory on disk is BBS.
  std::string answer = Dos(w.base) + "\\bbs";
  // The first Enter takes the default Y, the two answers follow, and x is the key that ends the
  // last screen.
  w.keys.Type("\r" + answer + "\rDORINFO1.DEF\rx");
  RunBatchFileWizard(w.program);
  // The batch file keeps the path as typed, bbs in lower case with a backslash added, though it
  // was written into the directory BBS.
  EXPECT_EQ(w.BatchFile(), Batch(answer + "\\", "DORINFO1.DEF", Dos(w.File("game"))));
  EXPECT_EQ(w.keys.Remaining(), 0u);

  EXPECT_EQ(w.RowTrimmed(1), "This will create a batch file for your BBS to run VELK with.");
  EXPECT_EQ(w.RowTrimmed(2), "Continue? (Y/n)");
  EXPECT_EQ(w.ColorAt(2, 1), 13);
  EXPECT_EQ(w.RowTrimmed(3), "");
  EXPECT_EQ(w.RowTrimmed(4), "What is the path to your BBS software?");
  EXPECT_EQ(w.ColorAt(4, 1), 3);
  EXPECT_EQ(w.RowTrimmed(5), "i.e. C:\\BBS\\");
  EXPECT_EQ(w.ColorAt(5, 1), 7);
  EXPECT_EQ(w.RowTrimmed(6), "-> " + answer);
  EXPECT_EQ(w.ColorAt(6, 1), 10);
  EXPECT_EQ(w.RowTrimmed(7), "What is the name of your dropfile?");
  EXPECT_EQ(w.RowTrimmed(8), "i.e. dorinfo1.def (or door.sys, no others supported yet)");
  EXPECT_EQ(w.RowTrimmed(9), "-> DORINFO1.DEF");
  EXPECT_EQ(w.RowTrimmed(10), "");
  EXPECT_EQ(w.RowTrimmed(11), "A batch file called VELK2.BAT has been created and placed in:");
  EXPECT_EQ(w.ColorAt(11, 1), 3);
  EXPECT_EQ(w.RowTrimmed(12), answer + "\\");
  EXPECT_EQ(w.ColorAt(12, 1), 11);
  EXPECT_EQ(w.RowTrimmed(13), "You will need to configure your BBS software to call VELK2.BAT.");
  EXPECT_EQ(w.RowTrimmed(14), "Press any key to continue...");
  EXPECT_EQ(w.ColorAt(14, 1), 3);
}

TEST(BatchWizard, HostPathAnswersAreWrittenInDosForm) {
  // Absolute, absolute with a slash at the end, and relative to the game dir.
  for (std::string answer : {std::string(), std::string("/"), std::string("rel")}) {
    WizardHarness w;
    std::string typed = answer == "rel" ? "../BBS" : w.File("BBS").string() + answer;
    SCOPED_TRACE(typed);
    w.keys.Type("y" + typed + "\rdoor.sys\rx");
    RunBatchFileWizard(w.program);
    std::string bbsPath = answer == "rel" ? Dos(w.File("game")) + "\\..\\BBS\\" : Dos(w.File("BBS")) + "\\";
    EXPECT_EQ(w.BatchFile(), Batch(bbsPath, "door.sys", Dos(w.File("game"))));
    EXPECT_EQ(w.RowTrimmed(12), bbsPath);
  }
}

TEST(BatchWizard, GameDirectoryAtTheRoot) {
  WizardHarness w;
  w.program.gameDir = "/";
  std::string answer = Dos(w.File("BBS")) + "\\";
  w.keys.Type("y" + answer + "\rDoor.Sys\rx");
  RunBatchFileWizard(w.program);
  EXPECT_EQ(w.BatchFile(),
            CrLf({"@echo off", "copy " + answer + "Door.Sys C:\\Door.Sys", "cd C:\\", "velk.exe", "cd " + answer}));
}

TEST(BatchWizard, EnterRepeatsQuestionsCommaCutsTrailingBlanksStay) {
  WizardHarness w;
  fs::create_directory(w.File("bbs  "));
  std::string answer = Dos(w.base) + "\\bbs  ";
  // Enter, blanks only and a comma first are all empty answers; DOS cannot
  // use the blanks, and Y writes the file anyway.
  w.keys.Type("\r\r   \r,x\r" + answer + ",ignored\r\r  \rdorinfo1.def,x\ryx");
  // The first Enter answers Continue. Three empty answers repeat the path question and two the
  // drop file question, before an answer is cut at its comma. Then y accepts the names and x ends
  // the last screen.
  RunBatchFileWizard(w.program);
  EXPECT_EQ(w.keys.Remaining(), 0u);
  EXPECT_EQ(ReadBytes(w.File("bbs  ") / "velk2.bat"), Batch(answer + "\\", "dorinfo1.def", Dos(w.File("game"))));
}

TEST(BatchWizard, RepeatedQuestionsFollowOnTheScreen) {
  WizardHarness w;
  w.keys.Type("\r\r" + Dos(w.File("BBS")) + "\r\rD\rx");
  RunBatchFileWizard(w.program);
  // Each question takes three rows: the question, its example and the answer. The path question
  // comes again after an empty row, at 4 and 8; the drop file question follows directly, at 11 and
  // 14.
  EXPECT_EQ(w.RowTrimmed(6), "->");
  EXPECT_EQ(w.RowTrimmed(7), "");
  EXPECT_EQ(w.RowTrimmed(8), "What is the path to your BBS software?");
  EXPECT_EQ(w.RowTrimmed(11), "What is the name of your dropfile?");
  EXPECT_EQ(w.RowTrimmed(13), "->");
  EXPECT_EQ(w.RowTrimmed(14), "What is the name of your dropfile?");  // no empty line before it
  EXPECT_EQ(w.RowTrimmed(16), "-> D");
}

TEST(BatchWizard, OverwriteOnlyAfterYes) {
  for (const std::string key : {"n", "\r", "y", "Y"}) {
    SCOPED_TRACE(key);
    WizardHarness w;
    // The old file is longer than the new one, so the comparison below fails if any of its end
    // survives the rewrite.
    WriteBytes(w.File("BBS") / "VELK2.BAT",
               "old batch file, quite a bit longer than the new one ... " + std::string(300, '.'));
    std::string answer = Dos(w.File("BBS"));
    // The overwrite question comes right after the path. Any key but Y ends the wizard there, so
    // the drop file is typed only for yes; otherwise keys would remain.
    w.keys.Type("\r" + answer + "\\\r" + key);
    bool yes = key == "y" || key == "Y";
    if (yes) w.keys.Type("DORINFO1.DEF\rx");
    RunBatchFileWizard(w.program);
    EXPECT_EQ(w.keys.Remaining(), 0u);
    EXPECT_EQ(w.RowTrimmed(7), "VELK2.BAT already exists!  Do you want to overwrite it? (y/N)");
    EXPECT_EQ(w.ColorAt(7, 1), 12);
    std::string bytes = ReadBytes(w.File("BBS") / "VELK2.BAT");
    if (yes) {
      EXPECT_EQ(bytes, Batch(answer + "\\", "DORINFO1.DEF", Dos(w.File("game"))));
      EXPECT_FALSE(fs::exists(w.File("BBS") / "velk2.bat"));  // rewritten under its own name
    } else {
      EXPECT_EQ(bytes.substr(0, 3), "old");
    }
  }
}

// A name DOS cannot use is pointed out, where it is, before anything is
// written; only Y writes the file all the same.
TEST(BatchWizard, NamesDosCannotUseAskFirst) {
  for (const std::string key : {"n", "\r", "y"}) {
    SCOPED_TRACE(key);
    WizardHarness w;
    fs::create_directory(w.File("longbbsdirectory"));
    const std::string answer = Dos(w.base) + "\\longbbsdirectory\\";
    // Both names break the 8.3 rule: longbbsdirectory has 16 characters and door.sys.txt has two
    // dots. Enter counts as no, and only y leads on to a screen that needs another key.
    w.keys.Type("y" + answer + "\rdoor.sys.txt\r" + key);
    if (key == "y") w.keys.Type("x");
    RunBatchFileWizard(w.program);
    EXPECT_EQ(w.keys.Remaining(), 0u);
    EXPECT_EQ(w.RowTrimmed(10), "Not a DOS 8.3 name: longbbsdirectory (BBS path)");
    EXPECT_EQ(w.RowTrimmed(11), "Not a DOS 8.3 name: door.sys.txt (drop file)");
    EXPECT_EQ(w.RowTrimmed(12), "DOS cannot use it.  Write VELK2.BAT anyway? (y/N)");
    EXPECT_EQ(w.ColorAt(10, 1), 12);
    EXPECT_EQ(w.ColorAt(12, 1), 12);
    const fs::path batch = w.File("longbbsdirectory") / "velk2.bat";
    if (key == "y") {
      EXPECT_EQ(ReadBytes(batch), Batch(answer, "door.sys.txt", Dos(w.File("game"))));
      EXPECT_EQ(w.RowTrimmed(14), "A batch file called VELK2.BAT has been created and placed in:");
    } else {
      EXPECT_FALSE(fs::exists(batch));
    }
  }
}

TEST(BatchWizard, DecliningAtTheStartWritesNothing) {
  WizardHarness w;
  w.keys.Type("n");
  RunBatchFileWizard(w.program);
  EXPECT_EQ(w.keys.Remaining(), 0u);
  // The harness makes BBS empty, so a file of any name left there would show.
  EXPECT_TRUE(fs::is_empty(w.File("BBS")));
  EXPECT_FALSE(w.program.flags.changesPending);
}

TEST(BatchWizard, MissingBbsDirectoryIsError76) {
  for (std::string answer : {std::string("C:\\no\\such\\dir"), std::string("/no/such/dir")}) {
    SCOPED_TRACE(answer);
    WizardHarness w;
    w.keys.Type("y" + answer + "\rdoor.sys\r");
    try {
      RunBatchFileWizard(w.program);
      // Without this a wizard that returned normally would pass, as the number is checked only in
      // the handler.
      ADD_FAILURE() << "no error";
    } catch (const FatalError& e) {
      EXPECT_EQ(e.number, PathNotFound);
    }
  }
}

}  // namespace
}  // namespace velk::test
