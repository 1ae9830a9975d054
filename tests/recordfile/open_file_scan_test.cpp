// The /proc scan against real processes: a forked child stands in for a
// node of the game holding a data file open.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "recordfile/open_file_scan.h"
#include "support/test_support.h"

namespace velk::test {
namespace {

WatchedFile Watched(const fs::path& path, std::string name) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return {std::move(name), st.st_dev, st.st_ino};
}

// A child that opens `file` twice and waits until killed: as sleep(1),
// which keeps the descriptors, or as this very program (as another run of
// the editor would). Returns once it holds the file as that program.
struct StandInNode {
  StandInNode(const fs::path& file, bool asSleep = true) {
    int ready[2];
    EXPECT_EQ(pipe2(ready, O_CLOEXEC), 0);
    pid = fork();
    if (pid == 0) {
      const bool opened = open(file.c_str(), O_RDWR) >= 0 && open(file.c_str(), O_RDONLY) >= 0;
      if (write(ready[1], opened ? "y" : "n", 1) != 1) _exit(1);
      if (asSleep) execl("/bin/sleep", "sleep", "60", static_cast<char*>(nullptr));
      close(ready[1]);
      for (;;) pause();
    }
    close(ready[1]);
    char answer = 0;
    EXPECT_EQ(read(ready[0], &answer, 1), 1);
    EXPECT_EQ(answer, 'y');
    // The end of the pipe: the exec has happened (or the child closed it).
    EXPECT_EQ(read(ready[0], &answer, 1), 0);
    close(ready[0]);
  }
  ~StandInNode() {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  pid_t pid;
};

TEST(OpenFileScan, FindsOtherProcessesByTheFileNotByItsName) {
  TempDir dir;
  const fs::path player = dir.path() / "player.dat", monster = dir.path() / "monster.dat";
  WriteBytes(player, " 0 \r\n");
  WriteBytes(monster, "x");
  StandInNode node(player);
  StandInNode editor(monster, false);
  // This process and another run of the same program hold monster.dat
  // open: the editor's own descriptors are never the game's, and another
  // run of it only reads what it holds.
  const int own = open(monster.c_str(), O_RDONLY);
  ASSERT_GE(own, 0);

  std::vector<FileHolder> holders =
      ScanProcessesHolding({Watched(player, "PLAYER.DAT"), Watched(monster, "monster.dat")});
  ASSERT_EQ(holders.size(), 1u) << "one holder for two descriptors, none running this program";
  EXPECT_EQ(holders[0].pid, node.pid);
  EXPECT_EQ(holders[0].program, "sleep");
  EXPECT_EQ(holders[0].file, "PLAYER.DAT");

  // Without a process to leave out, both runs of this program show.
  holders = ScanProcessesHolding({Watched(monster, "monster.dat")}, "/proc", 0);
  ASSERT_EQ(holders.size(), 2u);
  EXPECT_EQ(holders[0].pid, std::min(getpid(), editor.pid));
  EXPECT_EQ(holders[1].pid, std::max(getpid(), editor.pid));
  close(own);

  // A file renamed over the held one is another file: the node holds the old.
  WriteBytes(dir.path() / "new.dat", " 1 \r\n");
  fs::rename(dir.path() / "new.dat", player);
  EXPECT_TRUE(ScanProcessesHolding({Watched(player, "player.dat")}).empty());
}

TEST(OpenFileScan, NoProcFolderOrNothingWatchedFindsNobody) {
  TempDir dir;
  WriteBytes(dir.path() / "player.dat", "");
  StandInNode node(dir.path() / "player.dat");
  EXPECT_TRUE(ScanProcessesHolding({Watched(dir.path() / "player.dat", "player.dat")}, dir.path() / "none").empty());
  EXPECT_TRUE(ScanProcessesHolding({}).empty());
}

}  // namespace
}  // namespace velk::test
