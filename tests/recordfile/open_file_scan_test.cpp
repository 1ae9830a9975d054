// The /proc scan against real processes: a forked child stands in for a
// node of the game holding a data file open.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/syscall.h>

#include <algorithm>
#include <fstream>
#include <string>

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

// The state letter of thread `tid` of `pid` ("Z" once it has ended).
char TaskState(pid_t pid, pid_t tid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const size_t close = line.rfind(')');
  return close == std::string::npos || close + 2 >= line.size() ? '?' : line[close + 2];
}

// A process whose main thread has ended while another of its threads holds
// the file lists no descriptors of its own: it is found through the thread.
TEST(OpenFileScan, FindsAHolderWhoseMainThreadHasEnded) {
  TempDir dir;
  const fs::path player = dir.path() / "player.dat";
  WriteBytes(player, " 0 \r\n");
  int ready[2];
  ASSERT_EQ(pipe2(ready, O_CLOEXEC), 0);
  static const fs::path* file = nullptr;
  static int readyFd = -1;
  file = &player;
  readyFd = ready[1];
  const pid_t pid = fork();
  if (pid == 0) {
    pthread_t holder;
    pthread_create(
        &holder, nullptr,
        [](void*) -> void* {
          const bool opened = open(file->c_str(), O_RDWR) >= 0;
          if (write(readyFd, opened ? "y" : "n", 1) != 1) _exit(1);
          for (;;) pause();
        },
        nullptr);
    syscall(SYS_exit, 0);  // the main thread alone
  }
  close(ready[1]);
  char answer = 0;
  EXPECT_EQ(read(ready[0], &answer, 1), 1);
  close(ready[0]);
  EXPECT_EQ(answer, 'y');
  while (TaskState(pid, pid) != 'Z') sched_yield();
  // The child runs this program: no process is left out as this one's.
  const std::vector<FileHolder> holders = ScanProcessesHolding({Watched(player, "player.dat")}, "/proc", 0);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  ASSERT_EQ(holders.size(), 1u);
  EXPECT_EQ(holders[0].pid, pid);
  EXPECT_EQ(holders[0].file, "player.dat");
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
