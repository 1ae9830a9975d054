/*
 * Checks that listing and restoring kept backup runs touch only what they should, in a temporary
 * game directory with current files and two dated run folders under velkbak. Each test builds its
 * own KeptRuns, then calls ListBackupRuns directly or RestoreBackupRun through the fixture, which
 * feeds typed answers from a string and captures both output streams. The return code, the printed
 * text and the bytes left on disk are then compared. A restore is also handed a BackupRun dated
 * after both kept runs, so replaced files land in a third folder, whose absence shows that nothing
 * was replaced.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "backup/backup_run.h"
#include "backup/restore.h"
#include "program/program.h"
#include "support/test_support.h"

namespace velk::test {
namespace {

// A game directory with two kept runs.
struct KeptRuns {
  KeptRuns() {
    WriteBytes(dir.path() / "player.dat", "player now");
    // Upper case here but lower case in the later run, so a restore of that run has to match file
    // names without regard to case.
    WriteBytes(dir.path() / "MESSAGES.DAT", "messages now");
    WriteBytes(dir.path() / "fights.dat", "fights now");
    fs::create_directories(Run("20261221-090000"));
    WriteBytes(Run("20261221-090000") / "fights.dat", "fights before");
    fs::create_directories(Run("20261222-120000"));
    // Sets mode 0700 whatever the umask: under umask 002 the new folder would be group-writable,
    // and a restore refuses such a run.
    fs::permissions(Run("20261222-120000"), fs::perms::owner_all);
    WriteBytes(Run("20261222-120000") / "player.dat", "player before");
    WriteBytes(Run("20261222-120000") / "messages.dat", "messages before");
  }
  fs::path Run(const std::string& name) const { return dir.path() / "velkbak" / name; }

  // Clears both streams first, so the text checked after a call comes from that call alone.
  // Returns 0 when the run was restored and 1 when it was declined or refused.
  int Restore(const std::string& run, bool yes, const std::string& typed) {
    std::istringstream in(typed);
    out.str("");
    err.str("");
    return RestoreBackupRun(dir.path(), run, yes, in, out, err, keep, Platform{});
  }

  TempDir dir;
  BackupRun keep{"20261223-080000"};
  std::ostringstream out, err;
};

TEST(Restore, ListsTheRunsOldestFirstWithTheirFiles) {
  KeptRuns k;
  // A folder whose name is not a date and time is left out of the listing.
  fs::create_directories(k.dir.path() / "velkbak" / "not a run");
  EXPECT_EQ(ListBackupRuns(k.dir.path(), k.out, k.err), 0);
  // Names within a run are sorted too: player.dat was written first but is listed after
  // messages.dat.
  EXPECT_EQ(k.out.str(), "20261221-090000 fights.dat\n20261222-120000 messages.dat player.dat\n");

  // Whoever can write the game directory can plant a velkbak with such a
  // run: its names reach the terminal escaped, never as controls.
  WriteBytes(k.Run("20261221-090000") / "x\x1b]2;owned\a", "planted");
  k.out.str("");
  EXPECT_EQ(ListBackupRuns(k.dir.path(), k.out, k.err), 0);
  EXPECT_EQ(k.out.str(),
            "20261221-090000 fights.dat x\\x1b]2;owned\\x07\n20261222-120000 messages.dat player.dat\n");

  // Having no runs is not an error: the code is still 0, standard output stays empty and the
  // notice goes to the error stream.
  TempDir empty;
  std::ostringstream out, err;
  EXPECT_EQ(ListBackupRuns(empty.path(), out, err), 0);
  EXPECT_EQ(out.str(), "");
  EXPECT_NE(err.str(), "");
}

// The question and the report name a planted file as the listing does.
TEST(Restore, NamesAskedAboutAndReportedAreEscaped) {
  KeptRuns k;
  WriteBytes(k.Run("20261221-090000") / "x\x1b]2;owned\a", "planted");
  EXPECT_EQ(k.Restore("20261221-090000", false, "n\n"), 1);
  // The question goes to the error stream; only its first line, up to the newline, is compared.
  EXPECT_EQ(k.err.str().substr(0, k.err.str().find('\n')), "Run 20261221-090000 holds: fights.dat x\\x1b]2;owned\\x07");
  EXPECT_EQ(k.Restore("20261221-090000", false, "y\n"), 0) << k.err.str();
  EXPECT_NE(k.out.str().find("restored x\\x1b]2;owned\\x07\n"), std::string::npos) << k.out.str();
  EXPECT_EQ(k.out.str().find('\x1b'), std::string::npos);
  EXPECT_EQ(k.err.str().find('\x1b'), std::string::npos);
  // A run name that names no run is quoted escaped too.
  EXPECT_EQ(k.Restore("x\x1b[5n", false, "y\n"), 1);
  EXPECT_NE(k.err.str().find("no run x\\x1b[5n is kept here"), std::string::npos) << k.err.str();
  EXPECT_EQ(k.err.str().find('\x1b'), std::string::npos);
}

TEST(Restore, PutsTheRunsFilesBackAndKeepsTheOnesItReplaces) {
  // Either a typed yes, in short or long form, or the flag is enough. With the flag set, empty
  // input does no harm; without it, empty input counts as a refusal in the test below.
  for (auto [yes, typed] : {std::pair{false, "y\n"}, std::pair{false, "Yes\n"}, std::pair{true, ""}}) {
    SCOPED_TRACE(typed);
    KeptRuns k;
    EXPECT_EQ(k.Restore("20261222-120000", yes, typed), 0) << k.err.str();
    EXPECT_EQ(ReadBytes(k.dir.path() / "player.dat"), "player before");
    EXPECT_EQ(ReadBytes(k.dir.path() / "MESSAGES.DAT"), "messages before") << "found whatever its case";
    // The restored bytes go into the existing MESSAGES.DAT; on a case-sensitive file system a
    // second file in lower case would otherwise appear beside it.
    EXPECT_FALSE(fs::exists(k.dir.path() / "messages.dat"));
    // The run holds no fights.dat, so the current one must stay as it is.
    EXPECT_EQ(ReadBytes(k.dir.path() / "fights.dat"), "fights now");
    EXPECT_EQ(ReadBytes(k.Run("20261223-080000") / "player.dat"), "player now");
    EXPECT_EQ(ReadBytes(k.Run("20261223-080000") / "MESSAGES.DAT"), "messages now");
    EXPECT_NE(k.out.str().find("20261223-080000"), std::string::npos) << k.out.str();
  }
}

TEST(Restore, DeclinedUnknownOrForeignRunsChangeNothing) {
  const struct {
    const char* what;
    std::string run, typed;
    std::function<void(KeptRuns&)> prepare;
  } cases[] = {
      {"answer n", "20261222-120000", "n\n", nullptr},
      {"Enter", "20261222-120000", "\n", nullptr},
      {"end of input", "20261222-120000", "", nullptr},
      {"no such run", "20261222-120001", "y\n", nullptr},
      {"not a run's name", "../velkbak/20261222-120000", "y\n", nullptr},
      {"a folder others may write", "20261222-120000", "y\n",
       [](KeptRuns& k) { fs::permissions(k.Run("20261222-120000"), fs::perms::group_write, fs::perm_options::add); }},
      {"a link in place of the run", "20261222-130000", "y\n",
       [](KeptRuns& k) { fs::create_directory_symlink(k.Run("20261222-120000"), k.Run("20261222-130000")); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    KeptRuns k;
    // An empty std::function tests false, so cases with nullptr run on the plain fixture.
    if (c.prepare) c.prepare(k);
    EXPECT_EQ(k.Restore(c.run, false, c.typed), 1);
    EXPECT_EQ(ReadBytes(k.dir.path() / "player.dat"), "player now");
    EXPECT_EQ(ReadBytes(k.dir.path() / "MESSAGES.DAT"), "messages now");
    // A refusal has to come before any file is kept, so not even the folder of the new run may
    // exist.
    EXPECT_FALSE(fs::exists(k.Run("20261223-080000")));
    EXPECT_NE(k.err.str(), "");
  }
}

// A link planted inside a run folder is never followed: a restore run as
// root must not copy some other file into the game directory.
TEST(Restore, LinksInsideARunAreNotFollowed) {
  KeptRuns k;
  TempDir outside;
  WriteBytes(outside.path() / "secret", "secret");
  fs::create_symlink(outside.path() / "secret", k.Run("20261222-120000") / "fights.dat");
  // The link is passed over without failing the restore: the code is 0 and the run's regular files
  // are still put back.
  EXPECT_EQ(k.Restore("20261222-120000", true, ""), 0);
  EXPECT_EQ(ReadBytes(k.dir.path() / "fights.dat"), "fights now");
  EXPECT_EQ(ReadBytes(k.dir.path() / "player.dat"), "player before");
}

}  // namespace
}  // namespace velk::test
