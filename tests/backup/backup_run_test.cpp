#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>

#include <cstdio>
#include <functional>
#include <iostream>
#include <optional>
#include <tuple>

#include "backup/backup_run.h"
#include "backup/manifest.h"
#include "backup/restore.h"
#include "backup/scoped_fd.h"
#include "base/fatal_error.h"
#include "monsters/monster_file.h"
#include "program/exits.h"
#include "recordfile/syscalls.h"
#include "reset/complete_reset.h"
#include "roster/message_file.h"
#include "roster/player_file.h"
#include "save/save.h"
#include "shell/main_menu.h"
#include "shell/startup.h"
#include "support/test_support.h"

namespace velk::test {
namespace {

constexpr const char* Stamp = "20261222-120000";

struct BackupHarness : Harness {
  BackupHarness() { program.platform.backups = std::make_shared<BackupRun>(Stamp); }
  fs::path Run(const std::string& run = Stamp) const { return dir.path() / "velkbak" / run; }
  fs::path Kept(const std::string& name) const { return Run() / name; }
};

ino_t InodeOf(const fs::path& file) {
  struct stat st {};
  EXPECT_EQ(stat(file.c_str(), &st), 0) << file;
  return st.st_ino;
}

const std::string OnePlayer =
    " 1 \r\n" + CrLf({"Ann Real", "Ann", "Stick", "Rags"}) +
    CrLf({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15", "16", "17"});

// Every way the editor replaces or deletes a game file keeps the previous
// bytes in the run's folder, under the name the file had on disk.
TEST(Backup, EveryDestructivePathKeepsThePreviousFile) {
  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::string>> before;  // name on disk, bytes
    std::function<void(BackupHarness&)> act;
  } paths[] = {
      {"save player.dat",
       {{"PLAYER.DAT", OnePlayer}},
       [](BackupHarness& h) {
         LoadRoster(h.program);
         h.program.roster.playerText[1][Alias] = "Annie";
         h.program.flags.playersDirty = true;
         SaveAll(h.program);
       }},
      {"save monster.dat",
       {{"monster.dat", CrLf({"0", "0", "0", "0", "0", "0", "0", "0", "0", "0"})}},
       [](BackupHarness& h) {
         LoadMonsterFile(h.program);
         h.program.flags.monstersDirty = true;
         SaveAll(h.program);
       }},
      {"save fights.dat and locked.dat",
       {{"fights.dat", "20,3\r\n"}, {"locked.dat", "2400\r\n"}},
       [](BackupHarness& h) {
         LoadSettings(h.program);
         h.program.settings.lockedBaud = 19200;
         h.program.flags.fightsDirty = true;
         SaveAll(h.program);
       }},
      {"purge messages.dat",
       {{"messages.dat", CrLf({"Ann", "Bob", " 1 ", "hi", "keep"})}},
       [](BackupHarness& h) { PurgePlayerMessages(h.program, {"Ann"}); }},
      {"complete reset",
       {{"player.dat", OnePlayer},
        {"messages.dat", "m\r\n"},
        {"Daily.Dis", "d"},
        {"garden.dat", "g"},
        {"time.dat", "12-22-2026\r\n"}},
       [](BackupHarness& h) {
         h.keys.Type("yx");
         DrawMainMenu(h.program);
         EXPECT_THROW(RunCompleteReset(h.program), RestartRequest);
       }},
  };
  for (const auto& path : paths) {
    SCOPED_TRACE(path.what);
    BackupHarness h;
    for (const auto& [name, bytes] : path.before) WriteBytes(h.File(name), bytes);
    path.act(h);
    std::vector<std::string> expected;
    for (const auto& [name, bytes] : path.before) {
      expected.push_back(name);
      EXPECT_NE(fs::exists(h.File(name)) ? ReadBytes(h.File(name)) : "(gone)", bytes) << name << " was not changed";
      EXPECT_EQ(ReadBytes(h.Kept(name)), bytes) << name;
    }
    // The manifest, written last, names the run and lists what it holds.
    ScopedFd run(open(h.Run().c_str(), O_RDONLY | O_DIRECTORY));
    const std::optional<Manifest> manifest = ReadManifest(run.get());
    ASSERT_TRUE(manifest);
    EXPECT_EQ(manifest->run, Stamp);
    EXPECT_EQ(manifest->user, geteuid());
    std::vector<std::string> listed;
    for (const ManifestFile& f : manifest->files) {
      listed.push_back(f.name);
      EXPECT_EQ(f.size, ReadBytes(h.Kept(f.name)).size()) << f.name;
    }
    std::sort(listed.begin(), listed.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);
    expected.push_back("manifest");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(NamesIn(h.Run()), expected);
  }
}

TEST(Backup, ARunKeepsTheFirstVersionAsACopyAndNothingForMissingFiles) {
  BackupHarness h;
  BackupRun& run = *h.program.platform.backups;
  run.Keep(h.dir.path(), "fights.dat");
  EXPECT_FALSE(fs::exists(h.dir.path() / "velkbak")) << "nothing to keep makes no folder";
  WriteBytes(h.File("fights.dat"), "first");
  const ino_t first = InodeOf(h.File("fights.dat"));
  run.Keep(h.dir.path(), "FIGHTS.DAT");
  // A node holding the file open writes on into it: the run is unchanged.
  {
    const int node = open(h.File("fights.dat").c_str(), O_WRONLY);
    ASSERT_EQ(pwrite(node, "FIRST", 5, 0), 5);
    close(node);
  }
  fs::remove(h.File("fights.dat"));
  WriteBytes(h.File("fights.dat"), "second");
  run.Keep(h.dir.path(), "fights.dat");
  EXPECT_EQ(ReadBytes(h.Kept("fights.dat")), "first");
  EXPECT_NE(InodeOf(h.Kept("fights.dat")), first) << "kept as a copy, not a hard link";
  EXPECT_EQ(fs::status(h.Run()).permissions() & fs::perms::all, fs::perms::owner_all);
}

// locked.dat on another file system (/dev/shm), reached through the
// sysop's own link, so that a backup cannot hard-link it and copies it.
struct LinkedFromElsewhere {
  explicit LinkedFromElsewhere(const BackupHarness& h) : shm(fs::path("/dev/shm") / elsewhere.path().filename()) {
    fs::create_directories(shm);
    struct stat a {
    }, b{};
    EXPECT_EQ(stat(shm.c_str(), &a), 0);
    EXPECT_EQ(stat(h.dir.path().c_str(), &b), 0);
    EXPECT_NE(a.st_dev, b.st_dev) << "the test needs /dev/shm on a file system of its own";
    WriteBytes(File(), "19200\r\n");
    fs::permissions(File(), fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink(File(), h.File("locked.dat"));
  }
  ~LinkedFromElsewhere() { fs::remove_all(shm); }
  fs::path File() const { return shm / "locked.dat"; }
  TempDir elsewhere;
  fs::path shm;
};

// A file that cannot be hard-linked is copied, with its mode.
TEST(Backup, AFileThatCannotBeLinkedIsCopied) {
  BackupHarness h;
  LinkedFromElsewhere linked(h);
  h.program.platform.backups->Keep(h.dir.path(), "locked.dat");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(h.Kept("locked.dat"))));
  EXPECT_EQ(ReadBytes(h.Kept("locked.dat")), "19200\r\n");
  EXPECT_EQ(fs::status(h.Kept("locked.dat")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

// The copy is given its owner and group by the permission rule of every file
// the editor writes, as the file written in the kept one's place is.
TEST(Backup, ACopyKeepsTheOwnerAndGroup) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  BackupHarness h;
  LinkedFromElsewhere linked(h);
  ASSERT_EQ(chown(linked.File().c_str(), 65534, 65534), 0);
  h.program.platform.backups->Keep(h.dir.path(), "locked.dat");
  struct stat st {};
  ASSERT_EQ(stat(h.Kept("locked.dat").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
}

// The copy's status and permission calls are the data files' own: a failure
// stops the save with its error number and leaves no partial copy. The
// copy makes the last call of each kind (opening the file to keep comes
// before it).
TEST(Backup, AFailedCopyCallLeavesNoCopy) {
  for (sys::Call call : {sys::Call::Fstat, sys::Call::Fchmod}) {
    long calls = 0;
    {
      BackupHarness clean;
      LinkedFromElsewhere linked(clean);
      sys::DisarmFaults();  // counts from zero
      clean.program.platform.backups->Keep(clean.dir.path(), "locked.dat");
      calls = sys::CallsMade(call);
    }
    ASSERT_GT(calls, 0) << "the copy makes no call " << static_cast<int>(call) << " through the seam";
    BackupHarness h;
    LinkedFromElsewhere linked(h);
    sys::ArmFault({.call = call, .nth = calls, .err = EIO});
    try {
      h.program.platform.backups->Keep(h.dir.path(), "locked.dat");
      ADD_FAILURE() << "the backup went on after call " << static_cast<int>(call) << " failed";
    } catch (const FatalError& e) {
      EXPECT_EQ(e.number, DeviceIoError);
    }
    sys::DisarmFaults();
    EXPECT_FALSE(fs::exists(fs::symlink_status(h.Kept("locked.dat")))) << static_cast<int>(call);
  }
}

// A manifest that cannot be written or synced stops the save with the
// error, before the file it lists is replaced.
TEST(Backup, AFailedManifestStopsTheSaveBeforeTheFileIsReplaced) {
  for (auto [call, err, number] : {std::tuple{sys::Call::Write, ENOSPC, 61}, {sys::Call::Fsync, EIO, 57}}) {
    long calls = 0;
    {
      BackupHarness clean;
      WriteBytes(clean.File("fights.dat"), "20,3\r\n");
      sys::DisarmFaults();
      clean.program.platform.backups->Keep(clean.dir.path(), "fights.dat");
      calls = sys::CallsMade(call);
    }
    ASSERT_GT(calls, 0);
    for (long n = 1; n <= calls; ++n) {
      SCOPED_TRACE(std::to_string(static_cast<int>(call)) + " #" + std::to_string(n));
      BackupHarness h;
      WriteBytes(h.File("fights.dat"), "20,3\r\n");
      LoadSettings(h.program);
      h.program.settings.forestFightsPerDay = 25;
      h.program.flags.fightsDirty = true;
      sys::ArmFault({.call = call, .nth = n, .err = err});
      try {
        SaveAll(h.program);
        ADD_FAILURE() << "the save went on";
      } catch (const FatalError& e) {
        EXPECT_EQ(e.number, number);
      }
      sys::DisarmFaults();
      EXPECT_EQ(ReadBytes(h.File("fights.dat")), "20,3\r\n");
    }
  }
}

// A file held open after it was replaced is kept as it is now, in this
// run's folder when the run has nothing of that name, and in a further run
// folder when it has a version already (the one kept before the save, which
// stays as it was): each named as it is kept, listed in its run's manifest.
// A later state of the same open file replaces the copy of the earlier one.
TEST(Backup, AnOpenFileIsKeptWhereItsRunCanHoldIt) {
  BackupHarness h;
  BackupRun& run = *h.program.platform.backups;
  WriteBytes(h.File("player.dat"), "first");
  const int first = open(h.File("player.dat").c_str(), O_RDWR);
  run.Keep(h.dir.path(), "player.dat");
  fs::remove(h.File("player.dat"));
  ASSERT_EQ(pwrite(first, "FIRST", 5, 0), 5);  // a node's late write
  WriteBytes(h.File("monster.dat"), "monsters");
  const int monsters = open(h.File("monster.dat").c_str(), O_RDONLY);
  fs::remove(h.File("monster.dat"));
  const std::string further = std::string("velkbak/") + Stamp + "-2/player.dat";
  EXPECT_EQ(run.KeepOpenFile(h.dir.path(), "monster.dat", monsters), std::string("velkbak/") + Stamp + "/monster.dat");
  EXPECT_EQ(run.KeepOpenFile(h.dir.path(), "player.dat", first), further);
  EXPECT_EQ(ReadBytes(h.Kept("player.dat")), "first");
  EXPECT_EQ(ReadBytes(h.Kept("monster.dat")), "monsters");
  EXPECT_EQ(ReadBytes(h.dir.path() / further), "FIRST");
  // The same open file kept again, written to since: its copy is replaced.
  ASSERT_EQ(pwrite(first, "FIRST AND MORE", 14, 0), 14);
  EXPECT_EQ(run.KeepOpenFile(h.dir.path(), "player.dat", first), further);
  EXPECT_EQ(ReadBytes(h.dir.path() / further), "FIRST AND MORE");
  EXPECT_EQ(NamesIn(h.dir.path() / "velkbak"), (std::vector<std::string>{Stamp, std::string(Stamp) + "-2"}));
  for (const std::string& folder : {std::string(Stamp), std::string(Stamp) + "-2"}) {
    ScopedFd kept(OpenRunFolderOf(ScopedFd(OpenBackupFolder(h.dir.path())).get(), folder));
    EXPECT_EQ(WhyNotToRestore(kept.get(), folder), "") << folder;
  }
  for (int fd : {first, monsters}) close(fd);
}

// Another user's link at a data file name is not followed to keep what it
// points to (the save refuses it, the reset deletes only the link).
TEST(Backup, AnotherUsersLinkIsNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a link to another user needs root";
  BackupHarness h;
  TempDir outside;
  WriteBytes(outside.path() / "secret", "secret");
  fs::create_symlink(outside.path() / "secret", h.File("player.dat"));
  ASSERT_EQ(lchown(h.File("player.dat").c_str(), 65534, 65534), 0);
  h.program.platform.backups->Keep(h.dir.path(), "player.dat");
  EXPECT_FALSE(fs::exists(h.dir.path() / "velkbak"));
}

// A complete run of this user, kept as the editor keeps it, started at
// `time`.
void MakeRun(const fs::path& dir, const std::string& stamp, std::time_t time) {
  WriteBytes(dir / "player.dat", stamp);
  BackupRun(stamp, time).Keep(dir, "player.dat");
  fs::remove(dir / "player.dat");
}

// Only this user's complete runs count and go, oldest by the time their
// manifest records (the name of a run made under a clock set wrong says
// nothing); a run another editor still makes, a half-made one and
// everything else stay.
TEST(Backup, TheNewestTenOfTheUsersOwnCompleteRunsStay) {
  BackupHarness h;
  const fs::path velkbak = h.dir.path() / "velkbak";
  for (int i = 0; i < 11; ++i) MakeRun(h.dir.path(), "20261221-0000" + std::to_string(10 + i), 1000 + i);
  MakeRun(h.dir.path(), "20301231-235959", 999);  // named late, made first
  BackupRun inProgress("20200101-000000", 500);
  WriteBytes(h.File("fights.dat"), "in progress");
  inProgress.Keep(h.dir.path(), "fights.dat");
  fs::create_directories(velkbak / "20200101-000001");  // half made: no manifest
  fs::create_directories(velkbak / "notes");
  fs::create_directories(h.Run());  // a run that started in the same second
  WriteBytes(h.File("player.dat"), "now");
  h.program.platform.backups->Keep(h.dir.path(), "player.dat");
  EXPECT_EQ(h.program.platform.backups->FolderName(), std::string(Stamp) + "-2");
  std::vector<std::string> expected = {"20200101-000000",         "20200101-000001",
                                       "20261221-000012",         "20261221-000013",
                                       "20261221-000014",         "20261221-000015",
                                       "20261221-000016",         "20261221-000017",
                                       "20261221-000018",         "20261221-000019",
                                       "20261221-000020",         Stamp,
                                       std::string(Stamp) + "-2", "notes"};
  EXPECT_EQ(NamesIn(velkbak), expected);
  EXPECT_EQ(ReadBytes(h.Run(std::string(Stamp) + "-2") / "player.dat"), "now");
}

// A save killed between keeping a file and renaming its manifest in leaves
// the run with manifest.new only. With its editor gone, the next run's
// retention completes it where manifest.new and the files agree, and
// removes it where they do not; a run whose editor still lives is left.
TEST(Backup, AbandonedRunsAreCompletedOrRemoved) {
  BackupHarness h;
  const fs::path velkbak = h.dir.path() / "velkbak";
  for (const char* stamp : {"20261221-000001", "20261221-000002"}) {
    MakeRun(h.dir.path(), stamp, 1000);
    fs::rename(velkbak / stamp / ManifestName, velkbak / stamp / ManifestWorkName);
  }
  WriteBytes(velkbak / "20261221-000002" / "player.dat", "cut sho");  // kept only in part
  BackupRun living("20261221-000003", 1000);
  WriteBytes(h.File("fights.dat"), "living");
  living.Keep(h.dir.path(), "fights.dat");
  fs::rename(velkbak / "20261221-000003" / ManifestName, velkbak / "20261221-000003" / ManifestWorkName);

  WriteBytes(h.File("player.dat"), "now");
  h.program.platform.backups->Keep(h.dir.path(), "player.dat");
  EXPECT_EQ(NamesIn(velkbak), (std::vector<std::string>{"20261221-000001", "20261221-000003", Stamp}));
  EXPECT_EQ(NamesIn(velkbak / "20261221-000001"), (std::vector<std::string>{ManifestName, "player.dat"}));
  EXPECT_EQ(NamesIn(velkbak / "20261221-000003"), (std::vector<std::string>{"fights.dat", ManifestWorkName}));
}

// Runs planted by another account (future-dated, with manifests copied
// from real ones) are not this user's: they neither count nor go.
TEST(Backup, AnotherUsersRunsNeitherCountNorGo) {
  if (geteuid() != 0) GTEST_SKIP() << "another user's runs need root";
  BackupHarness h;
  const fs::path velkbak = h.dir.path() / "velkbak";
  for (int i = 0; i < 9; ++i) MakeRun(h.dir.path(), "20261221-00001" + std::to_string(i), 1000 + i);
  for (int i = 0; i < 10; ++i) {
    const fs::path planted = velkbak / ("2099010" + std::to_string(i) + "-000000");
    fs::copy(velkbak / "20261221-000010", planted);
    ASSERT_EQ(chown(planted.c_str(), 65534, 65534), 0);
  }
  WriteBytes(h.File("player.dat"), "now");
  h.program.platform.backups->Keep(h.dir.path(), "player.dat");
  EXPECT_EQ(NamesIn(velkbak).size(), 9u + 10u + 1u);
}

// velkbak made by root belongs to the game directory's owner and has its
// mode (sticky where others may write it), so the game's account can keep
// runs too; each run folder is its maker's and closed to others. A file
// with no predecessor belongs to the directory's owner as well.
TEST(Backup, TheBackupFolderIsTheGameDirectorysOwnersAndARunItsMakers) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root";
  for (mode_t gameMode : {0755, 0775}) {
    BackupHarness h;
    ASSERT_EQ(chown(h.dir.path().c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(h.dir.path().c_str(), gameMode), 0);
    WriteBytes(h.File("player.dat"), OnePlayer);
    LoadRoster(h.program);
    h.program.flags.playersDirty = true;
    SaveAll(h.program);
    struct stat st {};
    ASSERT_EQ(stat((h.dir.path() / "velkbak").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, gameMode == 0755 ? 0755u : 01775u);
    ASSERT_EQ(stat(h.Run().c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
  }
}

// Keeps player.dat of `dir` in a new run as user `uid` (group `gid`), in a
// child process; the error's text, or "" when it was kept.
std::string KeepAs(uid_t uid, gid_t gid, const fs::path& dir) {
  int out[2];
  if (pipe(out) != 0) return "no pipe";
  std::cout.flush();
  const pid_t child = fork();
  if (child == 0) {
    close(out[0]);
    std::string text;
    if (uid != 0 && (setgroups(0, nullptr) != 0 || setresgid(gid, gid, gid) != 0 || setresuid(uid, uid, uid) != 0))
      text = "cannot become the user";
    try {
      if (text.empty()) BackupRun(Stamp).Keep(dir, "player.dat");
    } catch (const FatalError& e) {
      text = FatalErrorText(e);
    }
    _exit(write(out[1], text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : 1);
  }
  close(out[1]);
  std::string text;
  char block[512];
  for (ssize_t n; (n = read(out[0], block, sizeof block)) > 0;) text.append(block, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return text;
}

std::string OwnerAndMode(const fs::path& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return "missing";
  char text[40];
  std::snprintf(text, sizeof text, "%u:%u %o", st.st_uid, st.st_gid, st.st_mode & 07777);
  return text;
}

// A velkbak an earlier editor left closed (root's, 0700) is given the form a
// new one gets by the next run of root or of its owner, never touching the
// run folders in it; any other user is told who can hand it over, when the
// shared form would let that user in.
TEST(Backup, AClosedBackupFolderIsHandedOverOrSaysWhoCan) {
  if (geteuid() != 0) GTEST_SKIP() << "other users' folders need root";
  const struct {
    const char* what;
    uid_t owner;
    gid_t group;
    mode_t gameMode;
    uid_t user;
    const char* error;  // what the error says; "" when the run is kept
    const char* after;  // velkbak's owner, group and mode afterwards
  } cases[] = {
      {"root hands root's over", 0, 0, 0755, 0, "", "65534:65533 755"},
      {"into a group-writable directory, sticky", 0, 0, 0775, 0, "", "65534:65533 1775"},
      {"its owner opens it", 65534, 65533, 0775, 65534, "", "65534:65533 1775"},
      {"the game's account asks root", 0, 0, 0755, 65534,
       "in keep a backup (velkbak belongs to root: run velkedit once as root to hand it to nobody): ", "0:0 700"},
      {"a member of the group asks its owner", 65534, 65533, 0775, 65533,
       "in keep a backup (velkbak is closed to others: run velkedit once as nobody or root to open it): ",
       "65534:65533 700"},
      {"a user the shared form keeps out is only refused", 0, 0, 0755, 65533, "in keep a backup: ", "0:0 700"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BackupHarness h;
    const fs::path velkbak = h.dir.path() / "velkbak";
    const fs::path oldRun = velkbak / "20200101-000000";  // before manifests
    ASSERT_EQ(chown(h.dir.path().c_str(), 65534, 65533), 0);
    ASSERT_EQ(chmod(h.dir.path().c_str(), c.gameMode), 0);
    WriteBytes(h.File("player.dat"), OnePlayer);
    fs::create_directories(oldRun);
    WriteBytes(oldRun / "player.dat", "old");
    ASSERT_EQ(chmod(oldRun.c_str(), 0700), 0);
    ASSERT_EQ(chown(velkbak.c_str(), c.owner, c.group), 0);
    ASSERT_EQ(chmod(velkbak.c_str(), 0700), 0);
    const std::string error = KeepAs(c.user, 65533, h.dir.path());
    if (*c.error == '\0') {
      EXPECT_EQ(error, "");
      EXPECT_EQ(OwnerAndMode(h.Run()), std::to_string(c.user) + ":" + (c.user == 0 ? "0" : "65533") + " 700");
    } else {
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
      EXPECT_EQ(error.find(velkbak.string()), error.size() - velkbak.string().size()) << error;
      EXPECT_FALSE(fs::exists(h.Run()));
    }
    EXPECT_EQ(OwnerAndMode(velkbak), c.after);
    EXPECT_EQ(OwnerAndMode(oldRun), "0:0 700");
    EXPECT_EQ(ReadBytes(oldRun / "player.dat"), "old");
  }
}

// Editors started at once each keep their files: none deletes a run another
// is still making, and when all are done at most ten runs of the user stay.
TEST(Backup, RunsMadeAtOnceNeverDeleteEachOther) {
  BackupHarness h;
  WriteBytes(h.File("player.dat"), OnePlayer);
  constexpr int Editors = 25;
  std::vector<pid_t> children;
  for (int i = 0; i < Editors; ++i) {
    std::cout.flush();
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      int code = 0;
      try {
        BackupRun run(Stamp);
        run.Keep(h.dir.path(), "player.dat");
        code = fs::exists(h.dir.path() / "velkbak" / run.FolderName() / "player.dat") ? 0 : 2;
      } catch (...) {
        code = 3;
      }
      _exit(code);
    }
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  }
  EXPECT_EQ(NamesIn(h.dir.path() / "velkbak").size(), KeptRuns);
}

// A backup folder that is not a directory of its own stops the save before
// anything is replaced: the promise of a way back holds or nothing happens.
TEST(Backup, ABackupFolderThatIsNoDirectoryStopsTheSaveFirst) {
  for (bool link : {false, true}) {
    BackupHarness h;
    TempDir outside;
    fs::permissions(outside.path(), fs::perms::owner_all);  // not the form velkbak is given
    if (link) {
      fs::create_symlink(outside.path(), h.dir.path() / "velkbak");
    } else {
      WriteBytes(h.dir.path() / "velkbak", "a file");
    }
    WriteBytes(h.File("fights.dat"), "20,3\r\n");
    LoadSettings(h.program);
    h.program.flags.fightsDirty = true;
    try {
      SaveAll(h.program);
      ADD_FAILURE() << "no error";
    } catch (const FatalError& e) {
      EXPECT_EQ(e.number, 75) << link;
    }
    EXPECT_EQ(ReadBytes(h.File("fights.dat")), "20,3\r\n");
    EXPECT_TRUE(fs::is_empty(outside.path()));
    EXPECT_EQ(fs::status(outside.path()).permissions(), fs::perms::owner_all) << "velkbak's link was followed";
  }
}

}  // namespace
}  // namespace velk::test
