#include <gtest/gtest.h>
#include <sys/stat.h>

#include "base/fatal_error.h"
#include "program/exits.h"
#include "roster/play_as.h"
#include "roster/player_file.h"
#include "support/test_support.h"

namespace velk::test {
namespace {

std::string Dorinfo(const std::string& name) {
  return CrLf({"X", "", "", "COM0", "0 BAUD,N,8,1", " 1 ", name, "", "X", " 1 ", " 5 ", " 30 "});
}

std::string DoorSys(const std::string& name) {
  std::string bytes = "COM0:\r\n";
  for (int i = 2; i <= 9; ++i) bytes += " 0 \r\n";
  bytes += name + "\r\n";
  for (int i = 11; i <= 18; ++i) bytes += " 0 \r\n";
  return bytes + " 30 \r\n";
}

void MakeGame(const fs::path& file, fs::perms perms = fs::perms::owner_all) {
  WriteBytes(file, "#!/bin/sh\nexit 0\n");
  fs::permissions(file, perms);
}

// One player on the roster, shown in the editor.
void OnePlayer(Harness& h, const std::string& realName) {
  h.program.roster.Reset(1);
  h.program.roster.playerText[1][RealName] = realName;
  h.program.roster.currentPlayer = 1;
}

// Runs the command expecting the game to be started; returns the request.
StartGameRequest PlayExpectingStart(Harness& h) {
  try {
    PlayAsCurrentPlayer(h.program);
  } catch (const StartGameRequest& request) {
    return request;
  }
  ADD_FAILURE() << "the game was not started";
  return {};
}

// Runs the command expecting a report after the save; returns the number of
// the error it shows (-1: none), a key answering the report.
int ReportedErrorNumber(Harness& h) {
  h.keys.Type("x");
  PlayAsCurrentPlayer(h.program);
  EXPECT_EQ(h.keys.Remaining(), 0u);
  const std::string report = h.log.shown.empty() ? "" : ScreenText(h.log.shown.back());
  EXPECT_NE(report.find("your changes were saved; the game was not started"), std::string::npos) << report;
  const size_t at = report.find("Error ");
  return at == std::string::npos ? -1 : std::atoi(report.c_str() + at + 6);
}

TEST(PlayAs, WritesTheDropFileThatExistsUnderItsOwnName) {
  // A real name with control bytes goes into the file byte for byte.
  const std::string name = std::string("Ab\x01\x07\t\x1b[m") + '\0' + "\x7f\xe9z";
  struct Case {
    const char* stored;
    std::string expected;
    size_t extra;
  };
  const Case cases[] = {
      {"dorinfo1.def", Dorinfo(name), 55},
      {"DORINFO1.DEF", Dorinfo(name), 55},
      {"door.sys", DoorSys(name), 95},
      {"Door.Sys", DoorSys(name), 95},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    Harness h;
    OnePlayer(h, name);
    MakeGame(h.File("velk.exe"));
    WriteBytes(h.File(c.stored), "old contents that are never read\r\n");
    h.keys.Type("y");
    StartGameRequest request = PlayExpectingStart(h);
    EXPECT_EQ(request.directory, h.dir.path());
    EXPECT_EQ(request.executable, h.File("velk.exe"));
    std::string bytes = ReadBytes(h.File(c.stored));
    EXPECT_EQ(bytes, c.expected);
    EXPECT_EQ(bytes.size(), name.size() + c.extra);
    // Rewritten in place: no second file under another spelling.
    int dropFiles = 0;
    for (const auto& entry : fs::directory_iterator(h.dir.path())) {
      std::string n = entry.path().filename().string();
      if (n != "velk.exe" && n != "player.dat" && n != "locked.dat") ++dropFiles;
    }
    EXPECT_EQ(dropFiles, 1);
  }
}

TEST(PlayAs, EmptyNameAndTheFixedSizes) {
  Harness h;
  OnePlayer(h, "");
  MakeGame(h.File("velk.exe"));
  WriteBytes(h.File("door.sys"), "");
  h.keys.Type("Y");
  PlayExpectingStart(h);
  EXPECT_EQ(ReadBytes(h.File("door.sys")).size(), 95u);
  EXPECT_EQ(h.RowTrimmed(1), "Are you sure you want to play as ? (y/N)");
}

TEST(PlayAs, DorinfoWinsAndTheOtherFileIsLeftAlone) {
  Harness h;
  OnePlayer(h, "Ann");
  MakeGame(h.File("velk.exe"));
  WriteBytes(h.File("DOOR.SYS"), "keep me");
  WriteBytes(h.File("dorInfo1.Def"), "");
  h.keys.Type("y");
  PlayExpectingStart(h);
  EXPECT_EQ(ReadBytes(h.File("dorInfo1.Def")), Dorinfo("Ann"));
  EXPECT_EQ(ReadBytes(h.File("DOOR.SYS")), "keep me");
}

TEST(PlayAs, HiddenFileIsNoDropFile) {
  Harness h;
  OnePlayer(h, "Ann");
  MakeGame(h.File("velk.exe"));
  WriteBytes(h.File(".dorinfo1.def"), "hidden");
  WriteBytes(h.File("door.sys"), "");
  h.keys.Type("y");
  PlayExpectingStart(h);
  EXPECT_EQ(ReadBytes(h.File("door.sys")), DoorSys("Ann"));
  EXPECT_EQ(ReadBytes(h.File(".dorinfo1.def")), "hidden");
}

TEST(PlayAs, QuestionInYellowAndEveryOtherKeyDeclines) {
  const std::string declines[] = {"n", "N", "\r", "\x1b", UpKey(), "x"};
  for (const std::string& key : declines) {
    SCOPED_TRACE(key);
    Harness h;
    OnePlayer(h, "Bo\x03");
    h.program.flags.playersDirty = true;
    WriteBytes(h.File("dorinfo1.def"), "old");
    h.keys.Add(key);
    PlayAsCurrentPlayer(h.program);
    EXPECT_EQ(h.RowTrimmed(1), "Are you sure you want to play as Bo\x03? (y/N)");
    EXPECT_EQ(h.ColorAt(1, 1), 14);
    EXPECT_EQ(h.ColorAt(1, 36), 14);  // the control byte is a cell like any other
    EXPECT_EQ(h.console.screen.row, 2);
    EXPECT_EQ(h.keys.Remaining(), 0u);
    EXPECT_EQ(ReadBytes(h.File("dorinfo1.def")), "old");
    EXPECT_FALSE(fs::exists(h.File("player.dat")));  // nothing saved
  }
}

TEST(PlayAs, NoDropFileSavesShowsTheErrorAndReturns) {
  Harness h;
  OnePlayer(h, "Ann");
  h.program.flags.playersDirty = true;
  MakeGame(h.File("velk.exe"));
  h.keys.Type("yx");
  PlayAsCurrentPlayer(h.program);
  EXPECT_EQ(h.RowTrimmed(2), "Error:  No dorinfo1.def or door.sys found.");
  EXPECT_EQ(h.ColorAt(2, 1), 14);
  EXPECT_EQ(h.console.screen.row, 3);
  EXPECT_EQ(h.keys.Remaining(), 0u);
  EXPECT_TRUE(fs::exists(h.File("player.dat")));
  EXPECT_FALSE(fs::exists(h.File("dorinfo1.def")));
  EXPECT_FALSE(fs::exists(h.File("door.sys")));
}

// What stands at a drop file's name but is no file (a FIFO, a dangling
// link, a directory) is refused by name, not taken for a missing drop file,
// and nothing is written through it or to the other drop file.
TEST(PlayAs, ADropFileNameHoldingNoFileIsRefused) {
  const std::pair<const char*, fs::file_type> plants[] = {{"FIFO", fs::file_type::fifo},
                                                          {"dangling link", fs::file_type::symlink},
                                                          {"directory", fs::file_type::directory}};
  for (const char* name : {"DORINFO1.DEF", "door.sys"}) {
    for (const auto& [what, type] : plants) {
      SCOPED_TRACE(std::string(name) + " " + what);
      Harness h;
      OnePlayer(h, "Ann");
      MakeGame(h.File("velk.exe"));
      if (type == fs::file_type::fifo) {
        ASSERT_EQ(mkfifo(h.File(name).c_str(), 0600), 0);
      }
      if (type == fs::file_type::symlink) fs::create_symlink("nothing-here", h.File(name));
      if (type == fs::file_type::directory) fs::create_directory(h.File(name));
      h.program.flags.playersDirty = true;
      h.keys.Type("yx");
      // Reported after the save that went through, which the report says.
      EXPECT_NO_THROW(PlayAsCurrentPlayer(h.program));
      EXPECT_EQ(h.keys.Remaining(), 0u);
      const std::string report = ScreenText(h.log.shown.back());
      EXPECT_NE(report.find("Error 75 "), std::string::npos) << report;
      EXPECT_NE(report.find(name), std::string::npos) << report;  // as it is spelt there
      EXPECT_NE(report.find("your changes were saved; the game was not started"), std::string::npos) << report;
      EXPECT_EQ(ReadBytes(h.File("player.dat")).substr(0, 5), " 1 \r\n");
      EXPECT_EQ(fs::symlink_status(h.File(name)).type(), type);
      EXPECT_FALSE(fs::exists(h.dir.path() / "nothing-here"));
      EXPECT_EQ(NamesIn(h.dir.path()), (std::vector<std::string>{name, "player.dat", "velk.exe", "velklog"}));
    }
  }
}

TEST(PlayAs, SavesBeforeTheDropFileIsWritten) {
  Harness h;
  WriteBytes(h.File("player.dat"), " 0 \r\n");
  LoadRoster(h.program);
  OnePlayer(h, "New Name");
  h.program.flags.playersDirty = true;
  h.program.flags.changesPending = true;
  MakeGame(h.File("velk.exe"));
  WriteBytes(h.File("dorinfo1.def"), "read-only");
  fs::permissions(h.File("dorinfo1.def"), fs::perms::owner_read);
  h.keys.Type("yx");
  PlayAsCurrentPlayer(h.program);
  EXPECT_EQ(h.keys.Remaining(), 0u);
  EXPECT_NE(ScreenText(h.log.shown.back()).find("Error 75 "), std::string::npos);
  EXPECT_EQ(ReadBytes(h.File("dorinfo1.def")), "read-only");
  std::string roster = ReadBytes(h.File("player.dat"));
  EXPECT_EQ(roster.substr(0, 5), " 1 \r\n");
  EXPECT_NE(roster.find("New Name\r\n"), std::string::npos);
}

TEST(PlayAs, SavedRosterAndDropFileBothWrittenBeforeTheStart) {
  Harness h;
  WriteBytes(h.File("player.dat"), " 0 \r\n");
  LoadRoster(h.program);
  OnePlayer(h, "New Name");
  h.program.flags.playersDirty = true;
  MakeGame(h.File("velk.exe"));
  WriteBytes(h.File("door.sys"), "");
  h.keys.Type("y");
  PlayExpectingStart(h);
  EXPECT_NE(ReadBytes(h.File("player.dat")).find("New Name\r\n"), std::string::npos);
  EXPECT_EQ(ReadBytes(h.File("door.sys")), DoorSys("New Name"));
}

// A node holding player.dat open: declining to save starts no game and
// writes no drop file; Y goes on as before.
TEST(PlayAs, DecliningTheSaveBesideANodeStartsNothing) {
  Harness h;
  WriteBytes(h.File("player.dat"), " 0 \r\n");
  LoadRoster(h.program);
  OnePlayer(h, "New Name");
  h.program.flags.playersDirty = 1;
  h.program.platform.holders = NodesHolding({"player.dat"});
  MakeGame(h.File("velk.exe"));
  WriteBytes(h.File("door.sys"), "");
  h.keys.Type("yn");
  PlayAsCurrentPlayer(h.program);
  EXPECT_EQ(ReadBytes(h.File("player.dat")), " 0 \r\n");
  EXPECT_EQ(ReadBytes(h.File("door.sys")), "");
  h.keys.Type("yy");
  PlayExpectingStart(h);
  EXPECT_EQ(ReadBytes(h.File("door.sys")), DoorSys("New Name"));
}

TEST(StartGame, GameThatIsMissingOrCannotBeStarted) {
  struct Case {
    const char* what;
    int expected;
  };
  const Case cases[] = {{"missing", FileNotFound},
                        {"directory", PathFileAccessError},
                        {"not executable", PathFileAccessError},
                        {"dangling link", PathFileAccessError}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Harness h;
    OnePlayer(h, "Ann");
    WriteBytes(h.File("dorinfo1.def"), "");
    std::string what = c.what;
    if (what == "directory") fs::create_directory(h.File("velk.exe"));
    if (what == "not executable") MakeGame(h.File("velk.exe"), fs::perms::owner_read | fs::perms::owner_write);
    if (what == "dangling link") fs::create_symlink("nothing-here", h.File("velk.exe"));
    h.keys.Type("y");
    EXPECT_EQ(ReportedErrorNumber(h), c.expected);
    EXPECT_EQ(ReadBytes(h.File("dorinfo1.def")), Dorinfo("Ann"));  // stays written
  }
}

TEST(StartGame, GameFoundWhateverTheCaseOfItsName) {
  Harness h;
  MakeGame(h.File("VELK.EXE"));
  WriteBytes(h.File("door.sys"), "");
  OnePlayer(h, "Ann");
  h.keys.Type("y");
  StartGameRequest request = PlayExpectingStart(h);
  EXPECT_EQ(request.executable, h.File("VELK.EXE"));
  EXPECT_EQ(request.directory, h.dir.path());
}

}  // namespace
}  // namespace velk::test
