// Every save path under failing system calls: afterwards each file holds its
// old or its new contents byte for byte, nothing else changed, and the error
// is the documented one. One test per save path, so they run side by side.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <iostream>

#include "base/fatal_error.h"
#include "monsters/monster_file.h"
#include "roster/player_file.h"
#include "save/save.h"
#include "save_path_table.h"
#include "shell/startup.h"

namespace velk::test {
namespace {

// The documented error number of each injected failure.
struct Injected {
  int err;
  const char* name;
  int number;
};
constexpr Injected Errors[] = {
    {ENOSPC, "ENOSPC", DiskFull}, {EIO, "EIO", DeviceIoError}, {EACCES, "EACCES", PathFileAccessError}};

class SavePathFaults : public ::testing::Test {
 protected:
  void TearDown() override { sys::DisarmFaults(); }
  WalkScratch scratch;
  const std::filesystem::path& dir = scratch.dir;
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
  // The walks' roster must take more than one buffer to write and to read.
  EXPECT_GT(ReadBytes(dir / "player.dat").size(), RecordBufferSize);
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

class SavePathFaultWalk : public SavePathFaults, public ::testing::WithParamInterface<size_t> {};

TEST_P(SavePathFaultWalk, EveryFailedCallLeavesOldOrNewFilesAndTheDocumentedError) {
  const SavePath& path = SavePaths().at(GetParam());
  WriteGameFiles(dir);
  const Snapshot before = TakeSnapshot(dir);
  const Snapshot after = scratch.CleanRun(path);
  ASSERT_NE(before, after) << path.name << " changes nothing";
  long tried = 0, held = 0;
  for (sys::Call call : WalkCalls) {
    for (const Injected& e : Errors) {
      for (bool once : {true, false}) {
        for (long n = 1;; ++n) {
          ASSERT_LT(n, RunawayLimit) << path.name << " never passed untouched";
          const std::string where = path.name + ": " + CallName(call) + " #" + std::to_string(n) + (once ? "" : " on") +
                                    " fails with " + e.name;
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
  std::cout << "[ fault    ] " << path.name << ": " << tried << " injection points tried, " << held << " held\n";
  RecordProperty("injection_points_tried", std::to_string(tried));
  RecordProperty("injection_points_held", std::to_string(held));
  EXPECT_GT(tried, 0);
  EXPECT_EQ(held, tried);
}

INSTANTIATE_TEST_SUITE_P(SavePaths, SavePathFaultWalk, ::testing::Range<size_t>(0, SavePaths().size()),
                         [](const auto& info) { return SavePathName(info.param); });

}  // namespace
}  // namespace velk::test
