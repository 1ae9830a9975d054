#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "backup/backup_run.h"
#include "roster/player_file.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "program/exits.h"
#include "shell/main_menu.h"
#include "shell/startup.h"
#include "support/test_support.h"

namespace velk::test {
namespace {

TEST(MainMenu, RowsTextsAndColours) {
  Harness h;
  h.program.settings.lockedBaud = 19200;
  h.program.settings.fossilEnabled = 1;
  DrawMainMenu(h.program);
  EXPECT_EQ(h.RowTrimmed(1), "");
  EXPECT_EQ(h.RowTrimmed(2), "              Velkmoor Editors and Configuration");
  for (int r = 3; r <= 6; ++r) EXPECT_EQ(h.RowTrimmed(r), "") << r;
  const char* rows[] = {"  P) Player Editor",         "  C) Configure Game Settings",
                        "  L) Locked Baud:  19200",   "  F) Fossil Enabled: Yes",
                        "  M) Monster Name Editor",   "  R) Completely Reset VELK",
                        "  U) Use Batch File Wizard", "  Q) Quit"};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(h.RowTrimmed(7 + i), rows[i]) << 7 + i;
  EXPECT_EQ(h.ColorAt(2, 15), 13);
  EXPECT_EQ(h.ColorAt(7, 3), 11);
  EXPECT_EQ(h.ColorAt(7, 4), 7);
  EXPECT_EQ(h.ColorAt(7, 6), 3);
  EXPECT_EQ(h.ColorAt(9, 19), 15);  // the number's digits are white
  EXPECT_EQ(h.Row(9).substr(17, 7), "  19200");
  EXPECT_EQ(h.Row(9)[24], ' ');
  // The cursor waits after "Quit" in white.
  EXPECT_EQ(h.console.screen.row, 14);
  EXPECT_EQ(h.console.screen.column, 10);
  EXPECT_EQ(h.console.screen.attr & 0x0F, 15);
}

// The free rows below the menu say who holds the game's files open, and
// the cursor still waits after "Quit".
TEST(MainMenu, ShowsTheProcessesHoldingTheGameFiles) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, std::string>> nodes;
    std::vector<std::string> rows;  // rows 19 to 24
  };
  const Case cases[] = {
      {"nobody", {}, {"", "", "", "", "", ""}},
      {"two nodes",
       {{4711, "dosbox"}, {4712, "dosbox"}},
       {"In the game now (holding its files open):", "  4711    dosbox           player.dat",
        "  4712    dosbox           player.dat", "  4711    dosbox           messages.dat",
        "  4712    dosbox           messages.dat", ""}},
      {"more than the rows hold",
       {{1, "a"}, {2, "b"}, {3, "c"}},
       {"In the game now (holding its files open):", "  1       a                player.dat",
        "  2       b                player.dat", "  3       c                player.dat",
        "  1       a                messages.dat", "  ... and 2 others"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    WriteBytes(h.File("messages.dat"), "");
    WriteBytes(h.File("player.dat"), " 0 \r\n");
    h.program.platform.holders = NodesHolding({"player.dat", "messages.dat", "monster.dat"}, c.nodes);
    DrawMainMenu(h.program);
    for (int r = 19; r <= 24; ++r) EXPECT_EQ(h.RowTrimmed(r), c.rows[r - 19]) << r;
    if (!c.nodes.empty()) {
      EXPECT_EQ(h.ColorAt(19, 1), 14);
    }
    EXPECT_EQ(h.console.screen.row, 14);
    EXPECT_EQ(h.console.screen.column, 10);
    EXPECT_EQ(h.console.screen.attr & 0x0F, 15);
  }
}

// A node still holds the player.dat the save replaced: the quit names it,
// says where its writes go from now on and where the file is kept, and N
// goes back to the menu. Once no process holds it, the quit asks nothing.
TEST(MainMenu, QuitNamesTheNodesStillWritingIntoAReplacedFile) {
  struct Case {
    const char* name;
    bool nodeStays;
    std::string keys;  // Y to save changes, Y to save beside the node, the answer
    bool quits;
  };
  const Case cases[] = {
      {"N goes back", true, "yyn", false},
      {"Y quits", true, "yyy", true},
      {"the node gone: no question", false, "y", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    h.program.platform.backups = std::make_shared<BackupRun>("20261222-120000");
    WriteBytes(h.File("player.dat"), " 0 \r\n");
    LoadRoster(h.program);
    int node = open(h.File("player.dat").c_str(), O_RDWR);
    ASSERT_GE(node, 0);
    h.program.platform.holders = HolderOfDescriptor(node);
    h.program.flags.changesPending = h.program.flags.playersDirty = true;
    if (!c.nodeStays) {
      close(node);
      node = -1;
    }
    h.keys.Type(c.keys);
    bool quit = false;
    try {
      ConfirmQuit(h.program);
    } catch (const QuitRequest&) {
      quit = true;
    }
    EXPECT_EQ(quit, c.quits);
    EXPECT_EQ(h.keys.Remaining(), 0u);
    std::string shown;
    for (const Screen& s : h.log.shown)
      for (int r = 1; r <= ScreenRows; ++r) shown += Trimmed(s, r) + "\n";
    const bool asked = shown.find("Quit anyway? (y/N: N goes back to the menu)") != std::string::npos;
    EXPECT_EQ(asked, c.nodeStays);
    if (c.nodeStays) {
      EXPECT_NE(shown.find("Still writing into files this run replaced:\n"
                           "1 process has player.dat open: 4711 dosbox.\n"
                           "What they write after you quit goes to the old file, which nothing reads.\n"
                           // The save's run holds player.dat as it was before
                           // the save; the file as the node left it, a run of its own.
                           "What it holds now is kept in velkbak/20261222-120000-2/player.dat.\n"),
                std::string::npos)
          << shown;
      close(node);
    }
  }
}

// The menu's scan runs beside the sysop's keys: a save made while one is
// stuck does its own scan, is not held up by it nor by the files it holds
// open, and completes.
TEST(MainMenu, ASaveWhileTheMenusScanRuns) {
  Harness h;
  WriteBytes(h.File("player.dat"), " 0 \r\n");
  WriteBytes(h.File("locked.dat"), " 0 \r\n 0 \r\n");  // replaced by the save
  struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = true;
    bool menuScanStuck = false;
    bool savedBeside = false;  // the save's scan ran while the menu's was stuck
  };
  auto gate = std::make_shared<Gate>();
  const HolderScan nodes = NodesHolding({"player.dat"});
  h.program.platform.holders = [gate, nodes, self = std::this_thread::get_id()](const std::vector<WatchedFile>& files) {
    std::unique_lock lock(gate->mutex);
    if (std::this_thread::get_id() == self) {
      // The save's scan, once the menu's has got stuck.
      gate->changed.wait_for(lock, std::chrono::seconds(10), [&] { return gate->menuScanStuck || gate->open; });
      gate->savedBeside = gate->menuScanStuck;
    } else {
      gate->menuScanStuck = !gate->open;
      gate->changed.notify_all();
      gate->changed.wait(lock, [&] { return gate->open; });
      gate->menuScanStuck = false;
    }
    return nodes(files);
  };
  std::chrono::steady_clock::time_point now{};
  h.program.platform.steadyClock = [&] { return now; };
  DrawMainMenu(h.program);
  EXPECT_EQ(h.RowTrimmed(19), "In the game now (holding its files open):");

  {
    std::lock_guard lock(gate->mutex);
    gate->open = false;
  }
  now += std::chrono::seconds(1);
  h.keys.Type("l2400\rqy");
  EXPECT_THROW(RunProgram(h.program), QuitRequest);
  EXPECT_EQ(ReadBytes(h.File("locked.dat")), " 2400 \r\n 0 \r\n");
  {
    std::unique_lock lock(gate->mutex);
    gate->changed.wait(lock, [&] { return gate->menuScanStuck; });
    EXPECT_TRUE(gate->savedBeside);
    gate->open = true;
    gate->changed.notify_all();
  }
  h.program.holderWatch->Settle();
}

TEST(MainMenu, DefaultsShowNoneAndNo) {
  Harness h;
  DrawMainMenu(h.program);
  EXPECT_EQ(h.RowTrimmed(9), "  L) Locked Baud: None");
  EXPECT_EQ(h.RowTrimmed(10), "  F) Fossil Enabled: No");
}

TEST(MainMenu, LowerCaseKeysAndOtherKeysOnlyRedraw) {
  Harness h;
  h.keys.Type("zx!f");  // f toggles FOSSIL; the others do nothing
  h.keys.Type("qn");
  EXPECT_THROW(RunProgram(h.program), QuitRequest);
  EXPECT_EQ(h.program.settings.fossilEnabled, 1);
  EXPECT_TRUE(h.program.flags.changesPending);
}

TEST(MainMenu, PlayerKeyDoesNothingWithoutPlayerFile) {
  Harness h;
  h.program.settings.forestFightsPerDay = 15;
  fs::remove(h.File("player.dat"));
  h.keys.Type("p");
  DispatchMainMenu(h.program);
  EXPECT_EQ(h.program.roster.currentPlayer, 0);
  EXPECT_FALSE(h.program.flags.changesPending);
  EXPECT_EQ(h.keys.Remaining(), 0u);
}

// A command that cannot go on reports below the menu, every row of it still
// standing, and says that nothing was changed (no save was tried).
TEST(MainMenu, ACommandThatCannotGoOnReportsBelowTheMenu) {
  Harness h;
  fs::remove(h.File("monster.dat"));
  DrawMainMenu(h.program);
  h.keys.Type("mx");
  DispatchMainMenu(h.program);
  EXPECT_EQ(h.keys.Remaining(), 0u);
  const Screen& report = h.log.shown.back();
  EXPECT_EQ(Trimmed(report, 14), "  Q) Quit");
  EXPECT_EQ(Trimmed(report, 15).substr(0, 9), "Error 53 ") << Trimmed(report, 15);
  EXPECT_NE(ScreenText(report).find("Nothing is lost: nothing was changed, your edits are kept."), std::string::npos)
      << ScreenText(report);
  EXPECT_EQ(ScreenText(report).find("Save again"), std::string::npos);
}

// Q on the terminal's size notice ends the program as Q on the main menu
// would, from any screen: at once without changes, else after the question
// on a cleared screen, answered on the notice; C goes back to the menu.
TEST(MainMenu, QuitFromTheSizeNotice) {
  struct Case {
    const char* name;
    std::string before;     // keys before Q on the notice
    std::string answer;     // keys answered on the notice
    std::string after;      // keys after, read on the full screen again
    const char* lockedDat;  // nullptr: not written
  };
  const Case cases[] = {
      {"no changes: ends at once", "", "", "", nullptr},
      {"Y saves", "l2400\r", "y", "", " 2400 \r\n 0 \r\n"},
      {"N ends without saving", "l2400\r", "n", "", nullptr},
      {"other keys wait for an answer", "l2400\r", "xqy", "", " 2400 \r\n 0 \r\n"},
      {"C goes back to the main menu", "l2400\r", "c", "qy", " 2400 \r\n 0 \r\n"},
      // The answer typed so far is dropped with the prompt.
      {"from the middle of a prompt", "l2400\rl96", "y", "", " 2400 \r\n 0 \r\n"},
  };
  for (const Case& c : cases) {
    Harness h;
    h.keys.Type(c.before);
    h.keys.AddSizeNoticeQuit();
    h.keys.Type(c.answer);
    h.keys.Type(c.after);
    EXPECT_THROW(RunProgram(h.program), QuitRequest) << c.name;
    EXPECT_EQ(h.keys.Remaining(), 0u) << c.name;
    EXPECT_EQ(h.keys.AnsweredOnNotice(), c.answer) << c.name;
    if (c.lockedDat == nullptr) {
      EXPECT_FALSE(fs::exists(h.File("locked.dat"))) << c.name;
    } else {
      EXPECT_EQ(ReadBytes(h.File("locked.dat")), c.lockedDat) << c.name;
    }
  }
}

}  // namespace
}  // namespace velk::test
