#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <sstream>

#include "backup/backup_run.h"
#include "commands/commands.h"
#include "program/program.h"
#include "support/test_support.h"

namespace velk::test {
namespace {

// A file written afresh, never through the inode a run may have kept.
void Replace(const fs::path& file, std::string_view bytes) {
  fs::remove(file);
  WriteBytes(file, bytes);
}

// A game directory with two runs kept as the editor keeps them.
struct KeptRunsHarness {
  KeptRunsHarness() {
    WriteBytes(dir.path() / "fights.dat", "fights before");
    BackupRun("20261221-090000", 1000).Keep(dir.path(), "fights.dat");
    WriteBytes(dir.path() / "player.dat", "player before");
    WriteBytes(dir.path() / "messages.dat", "messages before");
    {
      BackupRun second("20261222-120000", 2000);
      second.Keep(dir.path(), "player.dat");
      second.Keep(dir.path(), "messages.dat");
    }
    Replace(dir.path() / "player.dat", "player now");
    fs::remove(dir.path() / "messages.dat");
    WriteBytes(dir.path() / "MESSAGES.DAT", "messages now");
    Replace(dir.path() / "fights.dat", "fights now");
  }
  fs::path Run(const std::string& name) const { return dir.path() / "velkbak" / name; }

  int Restore(const std::string& run, bool yes, const std::string& typed) {
    std::istringstream in(typed);
    out.str("");
    err.str("");
    return RestoreBackupRun(dir.path(), run, yes, in, out, err, keep, Platform{});
  }

  TempDir dir;
  BackupRun keep{"20261223-080000", 3000};
  std::ostringstream out, err;
};

TEST(Restore, ListsTheRunsOldestFirstWithTheirFiles) {
  KeptRunsHarness k;
  fs::create_directories(k.dir.path() / "velkbak" / "not a run");
  EXPECT_EQ(ListBackupRuns(k.dir.path(), k.out, k.err), 0);
  EXPECT_EQ(k.out.str(), "20261221-090000 fights.dat\n20261222-120000 messages.dat player.dat\n");

  // Whoever can write the game directory can plant a velkbak with such a
  // run: its names reach the terminal escaped, never as controls.
  WriteBytes(k.Run("20261222-120000") / "x\x1b]2;owned\a", "planted");
  k.out.str("");
  EXPECT_EQ(ListBackupRuns(k.dir.path(), k.out, k.err), 0);
  EXPECT_EQ(k.out.str(), "20261221-090000 fights.dat\n20261222-120000 messages.dat player.dat x\\x1b]2;owned\\x07\n");

  TempDir empty;
  std::ostringstream out, err;
  EXPECT_EQ(ListBackupRuns(empty.path(), out, err), 0);
  EXPECT_EQ(out.str(), "");
  EXPECT_NE(err.str(), "");
}

// A planted file and a run name that names no run reach the terminal
// escaped, as the listing shows them.
TEST(Restore, NamesReportedAreEscaped) {
  KeptRunsHarness k;
  WriteBytes(k.Run("20261221-090000") / "x\x1b]2;owned\a", "planted");
  EXPECT_EQ(k.Restore("20261221-090000", true, ""), 1);
  EXPECT_EQ(k.err.str(),
            "velkedit: velkbak/20261221-090000 does not match its manifest: x\\x1b]2;owned\\x07 is not in its "
            "manifest; nothing restored\n");
  EXPECT_EQ(k.Restore("x\x1b[5n", false, "y\n"), 1);
  EXPECT_NE(k.err.str().find("no run x\\x1b[5n is kept here"), std::string::npos) << k.err.str();
  EXPECT_EQ(k.err.str().find('\x1b'), std::string::npos);
}

TEST(Restore, PutsTheRunsFilesBackAndKeepsTheOnesItReplaces) {
  for (auto [yes, typed] : {std::pair{false, "y\n"}, std::pair{false, "Yes\n"}, std::pair{true, ""}}) {
    SCOPED_TRACE(typed);
    KeptRunsHarness k;
    EXPECT_EQ(k.Restore("20261222-120000", yes, typed), 0) << k.err.str();
    EXPECT_EQ(ReadBytes(k.dir.path() / "player.dat"), "player before");
    EXPECT_EQ(ReadBytes(k.dir.path() / "MESSAGES.DAT"), "messages before") << "found whatever its case";
    EXPECT_FALSE(fs::exists(k.dir.path() / "messages.dat"));
    EXPECT_EQ(ReadBytes(k.dir.path() / "fights.dat"), "fights now");
    EXPECT_EQ(ReadBytes(k.Run("20261223-080000") / "player.dat"), "player now");
    EXPECT_EQ(ReadBytes(k.Run("20261223-080000") / "MESSAGES.DAT"), "messages now");
    EXPECT_NE(k.out.str().find("20261223-080000"), std::string::npos) << k.out.str();
  }
}

// Every run the restore does not trust is refused with its reason, and
// nothing is changed or kept.
TEST(Restore, DeclinedUnknownOrUntrustedRunsChangeNothing) {
  const std::string R = "20261222-120000", Other = "20261221-090000";
  const struct {
    const char* what;
    std::string run, typed;
    std::function<void(KeptRunsHarness&)> prepare;
    std::string said;  // a part of what the restore says
  } cases[] = {
      {"answer n", R, "n\n", nullptr, "Nothing restored."},
      {"Enter", R, "\n", nullptr, "Nothing restored."},
      {"end of input", R, "", nullptr, "Nothing restored."},
      {"no such run", "20261222-120001", "y\n", nullptr, "no run 20261222-120001 is kept here"},
      {"not a run's name", "../velkbak/" + R, "y\n", nullptr, "is kept here"},
      {"a folder others may write", R, "y\n",
       [&](KeptRunsHarness& k) { fs::permissions(k.Run(R), fs::perms::group_write, fs::perm_options::add); },
       "velkbak/20261222-120000 may be written by others; nothing restored"},
      {"a link in place of the run", "20261222-130000", "y\n",
       [&](KeptRunsHarness& k) { fs::create_directory_symlink(k.Run(R), k.Run("20261222-130000")); }, "is kept here"},
      {"no manifest (half made)", R, "y\n", [&](KeptRunsHarness& k) { fs::remove(k.Run(R) / "manifest"); },
       "velkbak/20261222-120000 has no manifest: the run was never completed; nothing restored"},
      {"a manifest cut short", R, "y\n",
       [&](KeptRunsHarness& k) { fs::resize_file(k.Run(R) / "manifest", fs::file_size(k.Run(R) / "manifest") - 4); },
       "has no manifest"},
      {"two runs' names swapped", R, "y\n",
       [&](KeptRunsHarness& k) {
         fs::rename(k.Run(R), k.Run("swap"));
         fs::rename(k.Run(Other), k.Run(R));
         fs::rename(k.Run("swap"), k.Run(Other));
       },
       "velkbak/20261222-120000 holds the manifest of run 20261221-090000: it was renamed; nothing restored"},
      {"a kept file changed, same size", R, "y\n",
       [&](KeptRunsHarness& k) { Replace(k.Run(R) / "player.dat", "player BEFORE"); },
       "velkbak/20261222-120000 does not match its manifest: player.dat is not the file kept; nothing restored"},
      {"a kept file gone", R, "y\n", [&](KeptRunsHarness& k) { fs::remove(k.Run(R) / "messages.dat"); },
       "does not match its manifest: messages.dat is missing"},
      {"a file added", R, "y\n", [&](KeptRunsHarness& k) { WriteBytes(k.Run(R) / "fights.dat", "planted"); },
       "does not match its manifest: fights.dat is not in its manifest"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    KeptRunsHarness k;
    if (c.prepare) c.prepare(k);
    EXPECT_EQ(k.Restore(c.run, false, c.typed), 1);
    EXPECT_EQ(ReadBytes(k.dir.path() / "player.dat"), "player now");
    EXPECT_EQ(ReadBytes(k.dir.path() / "MESSAGES.DAT"), "messages now");
    EXPECT_FALSE(fs::exists(k.Run("20261223-080000")));
    EXPECT_NE(k.err.str().find(c.said), std::string::npos) << k.err.str();
  }
}

// Another user's run is refused saying whose it is, and the listing says so
// too. As root, the files put back are the kept copies' own: owner, group
// and mode, whoever owns the file replaced or when it is gone.
TEST(Restore, RunsOfOtherUsersAndTheOwnersOfFilesPutBack) {
  if (geteuid() != 0) GTEST_SKIP() << "another user's run and giving files away need root";
  {
    KeptRunsHarness k;
    ASSERT_EQ(chown(k.Run("20261221-090000").c_str(), 65534, 65534), 0);
    EXPECT_EQ(k.Restore("20261221-090000", true, ""), 1);
    EXPECT_NE(k.err.str().find("velkbak/20261221-090000 was made by nobody, not by root; nothing restored"),
              std::string::npos)
        << k.err.str();
    EXPECT_EQ(ListBackupRuns(k.dir.path(), k.out, k.err), 0);
    EXPECT_EQ(k.out.str(), "20261221-090000 fights.dat (nobody's)\n20261222-120000 messages.dat player.dat\n");
  }
  KeptRunsHarness k;
  for (const char* name : {"player.dat", "messages.dat"}) {
    ASSERT_EQ(chown((k.Run("20261222-120000") / name).c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod((k.Run("20261222-120000") / name).c_str(), 0660), 0);
  }
  fs::remove(k.dir.path() / "MESSAGES.DAT");  // put back with no file to replace
  EXPECT_EQ(k.Restore("20261222-120000", true, ""), 0) << k.err.str();
  for (const char* name : {"player.dat", "messages.dat"}) {
    struct stat st {};
    ASSERT_EQ(stat((k.dir.path() / name).c_str(), &st), 0) << name;
    EXPECT_EQ(st.st_uid, 65534u) << name;
    EXPECT_EQ(st.st_gid, 65534u) << name;
    EXPECT_EQ(st.st_mode & 07777, 0660u) << name;
  }
}

// A link planted inside a run folder is never followed: a restore run as
// root must not copy some other file into the game directory.
TEST(Restore, LinksInsideARunAreNotFollowed) {
  KeptRunsHarness k;
  TempDir outside;
  WriteBytes(outside.path() / "secret", "secret");
  fs::create_symlink(outside.path() / "secret", k.Run("20261222-120000") / "fights.dat");
  EXPECT_EQ(k.Restore("20261222-120000", true, ""), 0);
  EXPECT_EQ(ReadBytes(k.dir.path() / "fights.dat"), "fights now");
  EXPECT_EQ(ReadBytes(k.dir.path() / "player.dat"), "player before");
}

}  // namespace
}  // namespace velk::test
