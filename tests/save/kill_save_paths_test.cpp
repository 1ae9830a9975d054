// Every save path with the process killed at the Nth call of each kind. A
// child process runs the save and dies by SIGKILL at that call; the parent
// then inspects the directory, and runs the save again, which must clean up
// the dead writer's temporary file and reach the new state.
//
// Not built under AddressSanitizer: the child dies before its leak check
// can run, so the sanitizers would add nothing here but their cost; what the
// walk checks, the files on disk, the plain build shows as well.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <iostream>

#include "save_path_table.h"

#if defined(__SANITIZE_ADDRESS__)
#define VELK_KILL_WALK 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELK_KILL_WALK 0
#endif
#endif
#ifndef VELK_KILL_WALK
#define VELK_KILL_WALK 1
#endif

#if VELK_KILL_WALK
namespace velk::test {
namespace {

class SavePathKillWalk : public ::testing::TestWithParam<size_t> {
 protected:
  WalkScratch scratch;
  const std::filesystem::path& dir = scratch.dir;
};

TEST_P(SavePathKillWalk, KillAtEveryCallLeavesOldOrNewFilesAndTheNextSaveCleansUp) {
  const SavePath& path = SavePaths().at(GetParam());
  WriteGameFiles(dir);
  const Snapshot before = TakeSnapshot(dir);
  const Snapshot after = scratch.CleanRun(path);
  long killed = 0, held = 0, leftovers = 0;
  for (sys::Call call : WalkCalls) {
    for (long n = 1;; ++n) {
      ASSERT_LT(n, RunawayLimit) << path.name << " never passed untouched";
      const std::string where = path.name + ": killed at " + CallName(call) + " #" + std::to_string(n);
      WriteGameFiles(dir);
      int status = 0;
      {
        SaveHarness a(dir);
        path.setup(a);
        std::cout.flush();
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
          sys::ArmFault({call, n, 0, true, SIGKILL});
          int code = 0;
          try {
            path.run(a);
          } catch (...) {
            code = 3;
          }
          _exit(code != 0 ? code : sys::CallsMade(call) < n ? 0 : 2);
        }
        ASSERT_EQ(waitpid(child, &status, 0), child);
      }
      if (WIFEXITED(status)) {
        ASSERT_EQ(WEXITSTATUS(status), 0) << where << ": the save failed or outlived its kill";
        EXPECT_TRUE(TakeSnapshot(dir) == after) << where << ": an untouched run differs from the clean one";
        break;
      }
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << where;
      ++killed;
      const Snapshot now = TakeSnapshot(dir);
      for (const auto& [name, bytes] : now) leftovers += IsTemporaryName(name) ? 1 : 0;
      std::string problem = StateProblem(path, before, after, now, true);
      EXPECT_EQ(problem, "") << where;
      EXPECT_EQ(ChangeLogProblem(dir), "") << where;

      // The next run of the same save, with nothing failing.
      {
        SaveHarness a(dir);
        path.setup(a);
        path.run(a);
      }
      bool clean = TakeSnapshot(dir) == after;
      EXPECT_TRUE(clean) << where << ": the next save did not reach the new state, or left a temporary file";
      if (problem.empty() && clean) ++held;
    }
  }
  std::cout << "[ kill     ] " << path.name << ": " << killed << " kill points tried, " << held << " held; "
            << leftovers << " temporary files left by a kill, all removed by the next save\n";
  RecordProperty("kill_points_tried", std::to_string(killed));
  RecordProperty("kill_points_held", std::to_string(held));
  EXPECT_GT(killed, 0);
  EXPECT_EQ(held, killed);
}

INSTANTIATE_TEST_SUITE_P(SavePaths, SavePathKillWalk, ::testing::Range<size_t>(0, SavePaths().size()),
                         [](const auto& info) { return SavePathName(info.param); });

}  // namespace
}  // namespace velk::test
#endif
