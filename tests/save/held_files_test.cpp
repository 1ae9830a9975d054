// A save beside a running game: before the first write, each file the save
// replaces that another process holds open is asked about.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "program/game_files.h"
#include "roster/player_file.h"
#include "save/earlier_replaced.h"
#include "save/save.h"
#include "shell/main_menu.h"
#include "shell/startup.h"
#include "support/test_support.h"

namespace velk::test {
namespace {

// The second row of each question, the same whichever file is held; the capital N matches the case
// below in which Enter declines.
const std::string Question = "Their writes after the save would go to the old file. Save anyway? (y/N)";

// Ann and Bob, a locked rate and a message to Bob, read as at start-up.
void LoadGame(Harness& h) {
  // A count, then 21 lines for each player: four texts and 17 numbers, so 43 lines here. Ann comes
  // first and is player 1, Bob is player 2; the edits below rely on that order.
  WriteBytes(h.File("player.dat"),
             CrLf({" 2 ",      "Ann Real", "Ann",  "Stick", "Rags", " 1 ",  " 2 ",  " 3 ",  " 4 ", " 5 ",  " 6 ",
                   " 7 ",      " 8 ",      " 9 ",  " 10 ",  " 11 ", " 12 ", " 13 ", " 14 ", " 0 ", " 16 ", " 17 ",
                   "Bob Real", "Bob",      "Club", "Hide",  " 0 ",  " 0 ",  " 0 ",  " 0 ",  " 0 ", " 0 ",  " 0 ",
                   " 0 ",      " 0 ",      " 0 ",  " 0 ",   " 0 ",  " 0 ",  " 0 ",  " 0 ",  " 0 ", " 0 "}));
  // The name is in capitals on purpose: one case reports the holder under "locked.dat", and the
  // question must still show LOCKED.DAT.
  WriteBytes(h.File("LOCKED.DAT"), CrLf({" 2400 ", " 0 "}));
  WriteBytes(h.File("messages.dat"), CrLf({"Bob", "Ann", " 1 ", "to Bob"}));
  LoadSettings(h.program);
  LoadRoster(h.program);
}

TEST(HeldFiles, SaveAsksAboutEachReplacedFileHeldOpen) {
  // `keys` holds one key for each expected question, so a case that expects no question types
  // nothing.
  struct Case {
    const char* name;
    std::vector<std::string> held;
    bool players, deletes;  // the save replaces player.dat; deletes Bob (messages.dat)
    std::string keys;
    std::vector<std::string> asked;  // the first row of each question
    bool saved;
  };
  // LOCKED.DAT is replaced in each saved case but asked about only where it is held. In the last
  // case two files are approved before the N, and still none of the three may change.
  const Case cases[] = {
      {"a held file the save replaces, Y",
       {"player.dat"},
       true,
       false,
       "y",
       {"2 processes have player.dat open: 4711 dosbox, 4712 dosbox."},
       true},
      {"N writes nothing at all",
       {"player.dat"},
       true,
       false,
       "n",
       {"2 processes have player.dat open: 4711 dosbox, 4712 dosbox."},
       false},
      {"any other key is no",
       {"player.dat"},
       true,
       false,
       "\r",
       {"2 processes have player.dat open: 4711 dosbox, 4712 dosbox."},
       false},
      {"a held file the save leaves alone", {"player.dat", "time.dat"}, false, false, "", {}, true},
      {"found whatever the case of its name",
       {"locked.dat"},
       false,
       false,
       "y",
       {"2 processes have LOCKED.DAT open: 4711 dosbox, 4712 dosbox."},
       true},
      {"each file in the save's order; N at the second",
       {"messages.dat", "locked.dat", "player.dat"},
       true,
       true,
       "yyn",
       {"2 processes have LOCKED.DAT open: 4711 dosbox, 4712 dosbox.",
        "2 processes have player.dat open: 4711 dosbox, 4712 dosbox.",
        "2 processes have messages.dat open: 4711 dosbox, 4712 dosbox."},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    LoadGame(h);
    h.program.platform.holders = NodesHolding(c.held);
    // Differs from the 2400 on disk, so every case has at least LOCKED.DAT to replace, even with
    // no player edits.
    h.program.settings.lockedBaud = 9600;
    if (c.players) {
      h.program.flags.playersDirty = 1;
      // No number in Ann's record is 99, so a written player.dat is sure to differ from the old
      // bytes.
      h.program.roster.playerStats[1][Experience] = 99;
    }
    if (c.deletes) {
      h.program.roster.deleted.push_back({2, "Bob"});
      h.program.roster.RemovePlayer(2);
    }
    // The edits so far are in memory only, so these are still the bytes from before the save.
    const std::string player = ReadBytes(h.File("player.dat")), messages = ReadBytes(h.File("messages.dat"));
    h.keys.Type(c.keys);
    EXPECT_EQ(SaveAll(h.program), c.saved);
    // A key left over means the save stopped asking too early.
    EXPECT_EQ(h.keys.Remaining(), 0u);
    // Fatal on a mismatch, because the loop below indexes `shown` by the size of `asked`.
    ASSERT_EQ(h.log.shown.size(), c.asked.size());
    for (size_t i = 0; i < c.asked.size(); ++i) {
      EXPECT_EQ(Trimmed(h.log.shown[i], 1), c.asked[i]);
      EXPECT_EQ(Trimmed(h.log.shown[i], 2), Question);
      EXPECT_EQ(ColorOf(h.log.shown[i], 1, 1), 12);
    }
    EXPECT_EQ(ReadBytes(h.File("LOCKED.DAT")) == CrLf({" 2400 ", " 0 "}), !c.saved);
    // Changes only when the save went ahead and had player edits: with player.dat held but
    // unedited, the save succeeds and the file keeps its bytes.
    EXPECT_EQ(ReadBytes(h.File("player.dat")) == player, !(c.saved && c.players));
    EXPECT_EQ(ReadBytes(h.File("messages.dat")) == messages, !(c.saved && c.deletes));
    // Declined, every edit is still there for another try.
    if (!c.saved) {
      EXPECT_EQ(h.program.roster.deleted.size(), c.deletes ? 1u : 0u);
    }
  }
}

// What stands at a data file name is looked up without being opened: a
// FIFO there, or a link to one (the sysop's own or another user's), is no
// file the game holds, and no one writing into it is let through. The
// writer's open would return at once if the FIFO had a reader.
TEST(HeldFiles, TheLookUpOpensNoFifo) {
  struct Case {
    const char* name;
    bool link;
    uid_t linkOwner;
  };
  const Case cases[] = {
      {"a FIFO at the name", false, 0},
      {"the sysop's link to a FIFO", true, 0},
      {"another user's link to a FIFO", true, 65534},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir, outside;
    const fs::path fifo = c.link ? outside.path() / "pipe" : dir.path() / "player.dat";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    if (c.link) {
      fs::create_symlink(fifo, dir.path() / "player.dat");
      if (c.linkOwner != 0 && lchown((dir.path() / "player.dat").c_str(), c.linkOwner, c.linkOwner) != 0)
        GTEST_SKIP() << "another user's link needs root";
    }
    WriteBytes(dir.path() / "monster.dat", "x");
    std::vector<std::string> watched;
    bool readerSeen = false;
    const HolderScan scan = [&](const std::vector<WatchedFile>& files) {
      for (const WatchedFile& f : files) watched.push_back(f.name);
      const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      readerSeen = writer >= 0;
      if (writer >= 0) close(writer);
      return std::vector<FileHolder>{};
    };
    HoldersOf(dir.path(), std::vector<std::string>{"player.dat", "monster.dat"}, scan);
    EXPECT_EQ(watched, std::vector<std::string>{"monster.dat"});
    EXPECT_FALSE(readerSeen);
  }
}

// A node that opened player.dat before an earlier run of the editor saved,
// a child process here: it holds the file that run replaced and, on a byte
// from `go`, writes `bytes` over it in place and answers on `done`.
struct EarlierNode {
  pid_t pid;
  int go[2], done[2];
  EarlierNode(const fs::path& file, const std::string& bytes) {
    EXPECT_EQ(pipe2(go, O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(done, O_CLOEXEC), 0);
    pid = fork();
    if (pid == 0) {
      const int fd = open(file.c_str(), O_RDWR);
      char byte = fd >= 0 ? 'y' : 'n';
      if (write(done[1], &byte, 1) != 1 || read(go[0], &byte, 1) != 1) _exit(1);
      const bool wrote = pwrite(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()) &&
                         ftruncate(fd, static_cast<off_t>(bytes.size())) == 0;
      byte = wrote ? 'y' : 'n';
      if (write(done[1], &byte, 1) != 1) _exit(1);
      for (;;) pause();
    }
    EXPECT_EQ(Answer(), 'y');
  }
  char Answer() {
    char byte = 0;
    return read(done[0], &byte, 1) == 1 ? byte : '?';
  }
  char Write() {
    EXPECT_EQ(write(go[1], "w", 1), 1);
    return Answer();
  }
  ~EarlierNode() {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    for (int fd : {go[0], go[1], done[0], done[1]}) close(fd);
  }
};

// An earlier run saved player.dat over a node that holds it open and ended:
// this run lists the node on the main menu, holds the file it writes into,
// and its next save takes in what the node wrote there since.
TEST(HeldFiles, ANodeWritingIntoAFileAnEarlierRunReplacedIsListedAndMerged) {
  Harness earlier;
  LoadGame(earlier);
  std::string nodeWrite = ReadBytes(earlier.File("player.dat"));
  nodeWrite.replace(nodeWrite.find("\r\n 0 \r\n"), 7, "\r\n 91 \r\n");  // Bob's first value
  EarlierNode node(earlier.File("player.dat"), nodeWrite);
  earlier.program.roster.playerText[1][Alias] = "Annie";
  earlier.program.flags.playersDirty = true;
  SaveAll(earlier.program);
  earlier.program.replacedFiles.clear();  // that run has ended
  Harness h(earlier.base);
  // The node runs this test program: nothing is left out as this one's.
  h.program.platform.replacedHolders = [](const fs::path& dir) {
    return ScanProcessesHoldingReplaced(dir, "/proc", 0);
  };
  LoadSettings(h.program);
  LoadRoster(h.program);
  DrawMainMenu(h.program);
  EXPECT_EQ(h.RowTrimmed(19), "In the game now (holding its files open):");
  EXPECT_EQ(h.RowTrimmed(20).rfind("  " + std::to_string(node.pid) + " ", 0), 0u) << h.RowTrimmed(20);
  EXPECT_NE(h.RowTrimmed(20).find("player.dat (replaced)"), std::string::npos) << h.RowTrimmed(20);
  ASSERT_EQ(node.Write(), 'y');
  h.program.roster.playerText[2][Alias] = "Bobby";
  h.program.flags.playersDirty = true;
  h.keys.Type("x");  // after the report of what was taken in
  SaveAll(h.program);
  const std::string live = ReadBytes(h.File("player.dat"));
  EXPECT_NE(live.find("Annie"), std::string::npos);
  EXPECT_NE(live.find("Bobby"), std::string::npos);
  EXPECT_NE(live.find("\r\n 91 \r\n"), std::string::npos) << live;
}

TEST(HeldFiles, OneLineForEachFileHeld) {
  // Two holders of one file share a line and the plural; a single holder gets "1 process has".
  const std::vector<FileHolder> holders = {
      {4711, "dosbox", "player.dat"}, {4712, "dosbox", "player.dat"}, {88, "velk.exe", "messages.dat"}};
  EXPECT_EQ(HolderLines(holders), (std::vector<std::string>{
                                      "2 processes have player.dat open: 4711 dosbox, 4712 dosbox.",
                                      "1 process has messages.dat open: 88 velk.exe.",
                                  }));
  EXPECT_TRUE(HolderLines({}).empty());
}

}  // namespace
}  // namespace velk::test
