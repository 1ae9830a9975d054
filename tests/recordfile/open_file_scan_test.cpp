// The /proc scan against real processes: a forked child stands in for a
// node of the game holding a data file open.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "recordfile/open_file_scan.h"
#include "support/test_support.h"

namespace velk::test {
namespace {

WatchedFile Watched(const fs::path& path, std::string name) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return {std::move(name), st.st_dev, st.st_ino};
}

// A child named `program` that opens `file` twice and waits until killed;
// returns once it holds the file.
struct StandInNode {
  StandInNode(const fs::path& file, const char* program) {
    int ready[2];
    EXPECT_EQ(pipe(ready), 0);
    pid = fork();
    if (pid == 0) {
      prctl(PR_SET_NAME, program);
      const bool opened = open(file.c_str(), O_RDWR) >= 0 && open(file.c_str(), O_RDONLY) >= 0;
      if (write(ready[1], opened ? "y" : "n", 1) != 1) _exit(1);
      for (;;) pause();
    }
    close(ready[1]);
    char answer = 0;
    EXPECT_EQ(read(ready[0], &answer, 1), 1);
    EXPECT_EQ(answer, 'y');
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
  StandInNode node(player, "standin-node");
  // This process holds monster.dat open: the editor's own descriptors are
  // never the game's.
  const int own = open(monster.c_str(), O_RDONLY);
  ASSERT_GE(own, 0);

  std::vector<FileHolder> holders = ScanProcessesHolding({Watched(player, "PLAYER.DAT"), Watched(monster, "monster.dat")});
  ASSERT_EQ(holders.size(), 1u) << "one holder for two descriptors, none for this process";
  EXPECT_EQ(holders[0].pid, node.pid);
  EXPECT_EQ(holders[0].program, "standin-node");
  EXPECT_EQ(holders[0].file, "PLAYER.DAT");

  // Without leaving this process out, its own descriptor shows.
  holders = ScanProcessesHolding({Watched(monster, "monster.dat")}, "/proc", 0);
  ASSERT_EQ(holders.size(), 1u);
  EXPECT_EQ(holders[0].pid, getpid());
  close(own);

  // A file renamed over the held one is another file: the node holds the old.
  WriteBytes(dir.path() / "new.dat", " 1 \r\n");
  fs::rename(dir.path() / "new.dat", player);
  EXPECT_TRUE(ScanProcessesHolding({Watched(player, "player.dat")}).empty());
}

TEST(OpenFileScan, NoProcFolderOrNothingWatchedFindsNobody) {
  TempDir dir;
  WriteBytes(dir.path() / "player.dat", "");
  StandInNode node(dir.path() / "player.dat", "standin-node");
  EXPECT_TRUE(ScanProcessesHolding({Watched(dir.path() / "player.dat", "player.dat")}, dir.path() / "none").empty());
  EXPECT_TRUE(ScanProcessesHolding({}).empty());
}

}  // namespace
}  // namespace velk::test
