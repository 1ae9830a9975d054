// Every save path under failing system calls and under a kill at any call:
// afterwards each file holds its old or its new contents byte for byte, and
// nothing else changed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <iostream>

#include "base/fatal_error.h"
#include "monsters/monster_file.h"
#include "recordfile/syscalls.h"
#include "roster/player_file.h"
#include "save/save.h"
#include "save_path_table.h"
#include "shell/startup.h"

namespace velk::test {
namespace {

namespace fs = std::filesystem;

constexpr sys::Call Calls[] = {sys::Call::Open,  sys::Call::Read,   sys::Call::Write, sys::Call::Fsync,
                               sys::Call::Close, sys::Call::Rename, sys::Call::Unlink};

const char* CallName(sys::Call call) {
  static const char* names[] = {"open", "read", "write", "fsync", "close", "rename", "unlink"};
  return names[static_cast<int>(call)];
}

// The documented error number of each injected failure.
struct Injected {
  int err;
  const char* name;
  int number;
};
constexpr Injected Errors[] = {
    {ENOSPC, "ENOSPC", DiskFull}, {EIO, "EIO", DeviceIoError}, {EACCES, "EACCES", PathFileAccessError}};

// No loop may run this far: a save path makes a few dozen calls of a kind.
constexpr long RunawayLimit = 500;

class SavePathFaults : public ::testing::Test {
 protected:
  void TearDown() override { sys::DisarmFaults(); }

  // The state a clean run of `path` leaves, from a fresh game directory.
  Snapshot CleanRun(const SavePath& path) {
    WriteGameFiles(dir);
    SaveHarness a(dir);
    path.setup(a);
    path.run(a);
    return TakeSnapshot(dir);
  }

  // On a memory file system where there is one: the loops flush files to
  // disk thousands of times, which is what they test, not what they measure.
  static fs::path ScratchBase() {
    std::error_code ec;
    if (fs::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK) == 0) return "/dev/shm";
    return fs::temp_directory_path();
  }
  fs::path dir = ScratchBase() / ("velk-faults-" + std::to_string(getpid()));
  ~SavePathFaults() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

// The fixture itself: normal files loaded and saved unchanged come back
// byte for byte, so "old" and "new" above differ only by the edits.
TEST_F(SavePathFaults, UnchangedNormalFilesSaveToTheSameBytes) {
  static const char* const saved[] = {"player.dat", "monster.dat", "fights.dat", "locked.dat"};
  auto inodes = [&] {
    std::vector<ino_t> numbers;
    for (const char* name : saved) {
      struct stat st {};
      EXPECT_EQ(stat((dir / name).c_str(), &st), 0) << name;
      numbers.push_back(st.st_ino);
    }
    return numbers;
  };
  WriteGameFiles(dir);
  const Snapshot before = TakeSnapshot(dir);
  const std::vector<ino_t> oldInodes = inodes();
  SaveHarness a(dir);
  LoadSettings(a.program);
  LoadRoster(a.program);
  LoadMonsterFile(a.program);
  Flags& f = a.program.flags;
  f.changesPending = f.playersDirty = f.monstersDirty = f.fightsDirty = 1;
  SaveAll(a.program);
  EXPECT_TRUE(TakeSnapshot(dir) == before);
  // Each was rewritten (a new file took its name), not left alone.
  const std::vector<ino_t> newInodes = inodes();
  for (size_t i = 0; i < newInodes.size(); ++i) EXPECT_NE(newInodes[i], oldInodes[i]) << saved[i];
}

TEST_F(SavePathFaults, EveryFailedCallLeavesOldOrNewFilesAndTheDocumentedError) {
  long tried = 0, held = 0;
  for (const SavePath& path : SavePaths()) {
    WriteGameFiles(dir);
    const Snapshot before = TakeSnapshot(dir);
    const Snapshot after = CleanRun(path);
    ASSERT_NE(before, after) << path.name << " changes nothing";
    long pathTried = 0;
    for (sys::Call call : Calls) {
      for (const Injected& e : Errors) {
        for (bool once : {true, false}) {
          for (long n = 1;; ++n) {
            ASSERT_LT(n, RunawayLimit) << path.name << " never passed untouched";
            const std::string where = path.name + ": " + CallName(call) + " #" + std::to_string(n) +
                                      (once ? "" : " on") + " fails with " + e.name;
            WriteGameFiles(dir);
            int number = 0;
            long made = 0;
            {
              SaveHarness a(dir);
              path.setup(a);
              sys::ArmFault({call, n, e.err, once});
              try {
                path.run(a);
              } catch (const FatalError& fatal) {
                number = fatal.number;
              }
              made = sys::CallsMade(call);
              sys::DisarmFaults();
            }
            const Snapshot now = TakeSnapshot(dir);
            EXPECT_EQ(ChangeLogProblem(dir), "") << where;
            if (made < n) {
              // The Nth call never came: the save ran untouched.
              EXPECT_EQ(number, 0) << where;
              EXPECT_TRUE(now == after) << where << ": an untouched run differs from the clean one";
              break;
            }
            ++tried;
            ++pathTried;
            bool ok = true;
            if (number == 0) {
              // A failure the save may pass over (syncing a directory it
              // cannot open): then the result must be the whole new state.
              ok = now == after;
              EXPECT_TRUE(ok) << where << ": reported success but the files are not the new ones";
            } else {
              ok = number == e.number;
              EXPECT_EQ(number, e.number) << where;
              std::string problem = StateProblem(path, before, after, now, false);
              EXPECT_EQ(problem, "") << where;
              ok = ok && problem.empty();
            }
            if (ok) ++held;
          }
        }
      }
    }
    std::cout << "[ fault    ] " << path.name << ": " << pathTried << " injection points\n";
  }
  std::cout << "[ fault    ] all save paths: " << tried << " injection points tried, " << held << " held\n";
  RecordProperty("injection_points_tried", std::to_string(tried));
  RecordProperty("injection_points_held", std::to_string(held));
  EXPECT_EQ(held, tried);
}

// The same walk with the process killed at the Nth call of each kind. A
// child process runs the save and dies by SIGKILL at that call; the parent
// then inspects the directory, and runs the save again, which must clean up
// the dead writer's temporary file and reach the new state.
TEST_F(SavePathFaults, KillAtEveryCallLeavesOldOrNewFilesAndTheNextSaveCleansUp) {
  long killed = 0, held = 0, leftovers = 0;
  for (const SavePath& path : SavePaths()) {
    WriteGameFiles(dir);
    const Snapshot before = TakeSnapshot(dir);
    const Snapshot after = CleanRun(path);
    long pathKilled = 0;
    for (sys::Call call : Calls) {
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
        ++pathKilled;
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
    std::cout << "[ kill     ] " << path.name << ": " << pathKilled << " kill points\n";
  }
  std::cout << "[ kill     ] all save paths: " << killed << " kill points tried, " << held << " held; " << leftovers
            << " temporary files left by a kill, all removed by the next save\n";
  RecordProperty("kill_points_tried", std::to_string(killed));
  RecordProperty("kill_points_held", std::to_string(held));
  EXPECT_EQ(held, killed);
}

}  // namespace
}  // namespace velk::test
