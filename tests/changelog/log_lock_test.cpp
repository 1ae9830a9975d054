// Editors writing the log at once: one at a time through the game
// directory's lock, none losing another's records (rotation included), and
// a lock held too long costing only this write of the log.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "log_fixture.h"

namespace velk::test {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// The fields stand in the order Records joins them, so RowSetTo gives the very row this change
// must read back as; the value alone tells one editor's record from another's.
Change ExperienceSetTo(int value) {
  return {"save", "player.dat", "Ann Real", "Ann", "changed", "Experience", "0", std::to_string(value)};
}

std::string RowSetTo(int value) { return "save|player.dat|Ann Real|Ann|changed|Experience|0|" + std::to_string(value); }

// What another editor holds while it writes the log.
ScopedFd HoldLock(const fs::path& dir) {
  // flock belongs to the open file description, not to the process, so this separate open of the
  // directory shuts out AppendToChangeLog even inside the same test process. The lock lasts until
  // the returned ScopedFd lets go.
  ScopedFd fd(open(dir.c_str(), O_RDONLY | O_DIRECTORY));
  EXPECT_EQ(flock(fd.get(), LOCK_EX), 0);
  return fd;
}

TEST(ChangeLogLock, EditorsAtOnceKeepEveryRecordAndRotateOnce) {
  TempDir game;
  const fs::path log = game.path() / ChangeLogName;
  // Full enough that the first write rotates and the others must not.
  const std::string full = std::string(MaxLogSize - 100, 'x') + "\n";
  // The filler is no JSON, so Records would throw on it if the first write added to this log and
  // did not move it away.
  WriteBytes(log, full);
  constexpr int Editors = 20;
  int gate[2];
  ASSERT_EQ(pipe(gate), 0);
  std::vector<pid_t> children;
  for (int i = 1; i <= Editors; ++i) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // A read on the pipe ends only when every write end is closed. A child that kept its own
      // copy would wait for itself forever.
      close(gate[1]);
      char byte;
      (void)!read(gate[0], &byte, 1);  // all start when the gate closes
      // _exit runs no destructors and no exit handlers, so the child leaves the parent's TempDir
      // and test state alone. A returned error becomes exit status 1.
      _exit(AppendToChangeLog(game.path(), TestPlatform(), {ExperienceSetTo(i)}) ? 1 : 0);
    }
    children.push_back(child);
  }
  close(gate[0]);
  close(gate[1]);
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "an editor could not write the log";
  }
  std::vector<std::string> rows = Records(log), expected;
  for (int i = 1; i <= Editors; ++i) expected.push_back(RowSetTo(i));
  // The scheduler decides who gets the lock first, so both lists are sorted. The order is by text,
  // 10 before 2, but the same on both sides.
  std::sort(rows.begin(), rows.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(rows, expected);
  EXPECT_EQ(ReadBytes(game.path() / OldLogName(1)), full) << "the full log moved up once, whole";
  EXPECT_FALSE(fs::exists(game.path() / OldLogName(2)));
}

TEST(ChangeLogLock, WaitsForTheOtherEditor) {
  TempDir game;
  const fs::path log = game.path() / ChangeLogName;
  WriteBytes(log, RecordLine(ExperienceSetTo(1), TestNow, TestUser()));
  // Timed from before the other's wait begins, so the wait here cannot seem
  // shorter than it.
  const auto start = Clock::now();
  std::thread other([held = HoldLock(game.path())]() mutable {
    std::this_thread::sleep_for(milliseconds(300));
    held = ScopedFd();
  });
  const std::optional<FatalError> failed = AppendToChangeLog(game.path(), TestPlatform(), {ExperienceSetTo(2)});
  const auto waited = Clock::now() - start;
  other.join();
  EXPECT_FALSE(failed);
  EXPECT_GE(waited, milliseconds(300));
  EXPECT_EQ(Records(log), (std::vector<std::string>{RowSetTo(1), RowSetTo(2)}));
}

TEST(ChangeLogLock, HeldTooLongTheLogIsNotWritten) {
  TempDir game;
  const fs::path log = game.path() / ChangeLogName;
  WriteBytes(log, RecordLine(ExperienceSetTo(1), TestNow, TestUser()));
  const ScopedFd held = HoldLock(game.path());
  const auto start = Clock::now();
  // With 200 ms as the longest wait the call gives up and returns the error; the test above passes
  // no limit, so its default must outlast 300 ms.
  const std::optional<FatalError> failed =
      AppendToChangeLog(game.path(), TestPlatform(), {ExperienceSetTo(2)}, milliseconds(200));
  EXPECT_GE(Clock::now() - start, milliseconds(200));
  ASSERT_TRUE(failed);
  EXPECT_EQ(LogProblemLine(*failed), "The change log velklog was not written (Error 75); the changes are saved.");
  EXPECT_EQ(Records(log), std::vector<std::string>{RowSetTo(1)});
  EXPECT_EQ(NamesIn(game.path()), std::vector<std::string>{ChangeLogName}) << "no temporary file is left";
}

}  // namespace
}  // namespace velk::test
