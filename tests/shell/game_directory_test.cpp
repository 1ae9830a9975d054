// -C DIR under the link rule of data file names: every link at DIR or on
// the way to it, however reached, must be the user's own or root's.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "base/fatal_error.h"
#include "shell/game_directory.h"
#include "support/test_support.h"

namespace velk::test {
namespace {

// Where an open directory leads.
fs::path PathOf(int fd) { return fs::read_symlink("/proc/self/fd/" + std::to_string(fd)); }

// Each case gets a fresh base holding the directories "game" and "other", plants its links there
// and opens one path. An allowed path must lead to "game". A refused one must throw, and the error
// must name the link at fault, not the path asked for.
TEST(GameDirectory, LinksOnTheWayAreFollowedOnlyWhenTheUsersOrRoots) {
  // Giving a link to another user takes root, so without it the last three cases are skipped and
  // the test still passes.
  const bool root = geteuid() == 0;
  const struct {
    const char* what;
    bool needsRoot;
    std::function<void(const fs::path& base)> plant;
    std::string dir;      // relative to the base
    std::string refused;  // the link named, relative to the base; "" when followed
  } cases[] = {
      {"a plain directory", false, nullptr, "game", ""},
      {"the user's link at DIR", false, [](const fs::path& b) { fs::create_directory_symlink("game", b / "velk"); },
       "velk", ""},
      {"the user's link on the way", false, [](const fs::path& b) { fs::create_directory_symlink(".", b / "here"); },
       "here/game", ""},
      {"another user's link at DIR", true,
       [](const fs::path& b) {
         fs::create_directory_symlink(b / "other", b / "velk");
         // lchown changes the owner of the link itself; chown would follow it and change "other"
         // instead.
         EXPECT_EQ(lchown((b / "velk").c_str(), 65534, 65534), 0);
       },
       "velk", "velk"},
      {"another user's link on the way", true,
       [](const fs::path& b) {
         fs::create_directories(b / "other" / "game");
         fs::create_directory_symlink("other", b / "bbs");
         EXPECT_EQ(lchown((b / "bbs").c_str(), 65534, 65534), 0);
       },
       "bbs/game", "bbs"},
      {"another user's link behind the user's", true,
       [](const fs::path& b) {
         fs::create_directory_symlink(b / "other", b / "theirs");
         EXPECT_EQ(lchown((b / "theirs").c_str(), 65534, 65534), 0);
         // The link at DIR belongs to the user, so checking its owner alone would let this
         // through. The refusal must name "theirs", the second link reached.
         fs::create_directory_symlink("theirs", b / "velk");
       },
       "velk", "theirs"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needsRoot && !root) continue;
    TempDir base;
    fs::create_directories(base.path() / "game");
    fs::create_directories(base.path() / "other");
    if (c.plant) c.plant(base.path());
    if (c.refused.empty()) {
      const int fd = OpenGameDirectory(base.path() / c.dir);
      ASSERT_GE(fd, 0);
      // The kernel reports the directory with its links resolved, so the expected path is made
      // canonical too, in case the temporary directory itself lies behind a link.
      EXPECT_EQ(PathOf(fd), fs::canonical(base.path() / "game"));
      close(fd);
      continue;
    }
    try {
      close(OpenGameDirectory(base.path() / c.dir));
      ADD_FAILURE() << "followed";
    } catch (const FatalError& e) {
      EXPECT_EQ(e.number, PathFileAccessError);
      EXPECT_EQ(e.fileName, (base.path() / c.refused).string());
    }
  }
}

TEST(GameDirectory, AMissingDirectoryIsAnErrnoNotAFatalError) {
  TempDir base;
  // Cleared so that ENOENT below cannot be left over from an earlier call.
  errno = 0;
  EXPECT_EQ(OpenGameDirectory(base.path() / "none"), -1);
  EXPECT_EQ(errno, ENOENT);
  WriteBytes(base.path() / "file", "x");
  // A regular file is also reported by -1, without an exception.
  EXPECT_EQ(OpenGameDirectory(base.path() / "file"), -1);
}

}  // namespace
}  // namespace velk::test
