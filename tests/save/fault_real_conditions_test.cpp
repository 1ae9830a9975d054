// Every save path on real failing file systems, not injected faults: a full
// disk, a read-only mount, files without write bits and a missing directory.
// Each ends with the documented error number and the old files intact.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "base/fatal_error.h"
#include "door/batch_wizard.h"
#include "save_path_table.h"

namespace velk::test {
namespace {

namespace fs = std::filesystem;

// A mount point that is unmounted again whatever the test does.
class Mount {
 public:
  Mount() = default;
  ~Mount() {
    if (!point_.empty() && umount2(point_.c_str(), 0) != 0) umount2(point_.c_str(), MNT_DETACH);
  }
  Mount(const Mount&) = delete;
  Mount& operator=(const Mount&) = delete;
  // Returns errno, 0 on success.
  int Make(const char* source, const fs::path& point, const char* type, unsigned long flags, const char* data) {
    if (mount(source, point.c_str(), type, flags, data) != 0) return errno;
    if (point_.empty()) point_ = point;
    return 0;
  }

 private:
  fs::path point_;
};

// The error a save path stops with, 0 when it returns.
int ErrorOfSave(const SavePath& path, const fs::path& dir) {
  SaveHarness a(dir);
  try {
    path.setup(a);
  } catch (const FatalError& e) {
    ADD_FAILURE() << path.name << ": the setup stopped with " << e.number << " " << e.operation << " " << e.fileName;
    return -1;
  }
  try {
    path.run(a);
  } catch (const FatalError& e) {
    return e.number;
  }
  return 0;
}

// Writes `file` until the disk takes nothing more.
void FillUp(const fs::path& file) {
  std::ofstream out(file, std::ios::binary);
  const std::string block(4096, 'f');
  while (out.write(block.data(), block.size())) {
  }
  out.close();
  // The last block may have been taken in part: top it up byte by byte.
  std::ofstream more(file, std::ios::binary | std::ios::app);
  while (more.put('f') && more.flush()) {
  }
}

class RealConditions : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(root_); }
  void TearDown() override {
    mounts_.clear();
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  // Mounts or skips the test with a visible message when this machine does
  // not let it mount.
  bool MountOrSkip(const char* source, const fs::path& point, const char* type, unsigned long flags, const char* data) {
    fs::create_directories(point);
    mounts_.push_back(std::make_unique<Mount>());
    int err = mounts_.back()->Make(source, point, type, flags, data);
    if (err == 0) return true;
    mounts_.pop_back();
    if (err == EPERM || err == EACCES) {
      std::cout << "SKIPPED: mounting is not permitted here (" << std::strerror(err) << ")\n";
      return false;
    }
    ADD_FAILURE() << "mount " << point << ": " << std::strerror(err);
    return false;
  }
  // Every save path against the condition `prepare` sets up: the game files
  // are written into `files` and the save runs in `game` (the same
  // directory, or a read-only view of it). Each path stops with `number` and
  // leaves the files as they were; those in `passing` may instead succeed.
  void EveryPathFails(const fs::path& files, const fs::path& game, int number, const std::function<void()>& prepare,
                      const std::vector<std::string>& passing = {}) {
    for (const SavePath& path : SavePaths()) {
      WriteGameFiles(files);
      prepare();
      const Snapshot before = TakeSnapshot(game);
      bool mayPass = std::find(passing.begin(), passing.end(), path.name) != passing.end();
      int got = ErrorOfSave(path, game);
      if (mayPass && got == 0) continue;
      EXPECT_EQ(got, number) << path.name;
      EXPECT_TRUE(TakeSnapshot(game) == before) << path.name << " changed the files";
    }
  }

  fs::path root_ = fs::temp_directory_path() / ("velk-real-" + std::to_string(getpid()));
  std::vector<std::unique_ptr<Mount>> mounts_;
};

TEST_F(RealConditions, FullDiskIsError61) {
  const fs::path disk = root_ / "disk";
  if (!MountOrSkip("tmpfs", disk, "tmpfs", 0, "size=1m")) GTEST_SKIP() << "SKIPPED: no tmpfs";
  const fs::path game = disk / "game";
  // The reset only deletes, which frees space, until the empty player file
  // is written into it.
  EveryPathFails(game, game, DiskFull,
                 [&] {
                   fs::remove(disk / "filler");
                   FillUp(disk / "filler");
                 },
                 {"DeleteGameState"});
}

TEST_F(RealConditions, NoInodesLeftIsError61) {
  const fs::path disk = root_ / "inodes";
  if (!MountOrSkip("tmpfs", disk, "tmpfs", 0, "size=4m,nr_inodes=64")) GTEST_SKIP() << "SKIPPED: no tmpfs";
  const fs::path game = disk / "game";
  EveryPathFails(game, game, DiskFull,
                 [&] {
                   // Use up what inodes are left, so no temporary file can be made.
                   for (int i = 0;; ++i) {
                     std::ofstream f(disk / ("i" + std::to_string(i)));
                     if (!f) break;
                   }
                 },
                 {"DeleteGameState"});
}

TEST_F(RealConditions, ReadOnlyBindMountIsError75) {
  const fs::path source = root_ / "source", game = root_ / "readonly";
  fs::create_directories(source);
  if (!MountOrSkip(source.c_str(), game, nullptr, MS_BIND, nullptr)) GTEST_SKIP() << "SKIPPED: no bind mount";
  // Filled through the writable side, then the view becomes read-only.
  bool remounted = false;
  EveryPathFails(source, game, PathFileAccessError, [&] {
    if (!remounted) {
      ASSERT_EQ(mount(nullptr, game.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0)
          << std::strerror(errno);
      remounted = true;
    }
  });
}

TEST_F(RealConditions, FilesWithoutWriteBitsAreError75) {
  const fs::path game = root_ / "game";
  EveryPathFails(game, game, PathFileAccessError, [&] {
    for (const auto& entry : fs::recursive_directory_iterator(game))
      if (entry.is_regular_file()) fs::permissions(entry.path(), fs::perms(0444));
  });
}

TEST_F(RealConditions, BatchFileIntoAMissingDirectoryIsError76) {
  const fs::path game = root_ / "game";
  WriteGameFiles(game);
  const Snapshot before = TakeSnapshot(game);
  SaveHarness a(game);
  a.keys.Type("y");
  a.keys.Type((root_ / "no such bbs" / "dir").string() + "\r");
  a.keys.Type("DORINFO1.DEF\r");
  a.keys.Type("y");  // written although DOS cannot use the names
  int number = 0;
  try {
    RunBatchFileWizard(a.program);
  } catch (const FatalError& e) {
    number = e.number;
  }
  EXPECT_EQ(number, PathNotFound);
  EXPECT_TRUE(TakeSnapshot(game) == before);
  EXPECT_FALSE(fs::exists(root_ / "no such bbs"));
}

}  // namespace
}  // namespace velk::test
