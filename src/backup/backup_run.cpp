#include "backup/backup_run.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "backup/scoped_fd.h"
#include "base/fatal_error.h"
#include "program/program.h"
#include "program/progress.h"
#include "recordfile/data_file.h"
#include "recordfile/file_detail.h"
#include "recordfile/file_system.h"
#include "recordfile/syscalls.h"

namespace velk {

namespace {

constexpr size_t CopyBlock = 64 * 1024;
constexpr int MaxRunsPerSecond = 100;
// Deletions are taken in turn under a lock on velkbak. Anyone who can open
// velkbak can hold that lock: after this many short waits the deletion
// waits for the next run instead of stopping the save.
constexpr int RetentionLockTries = 50;
constexpr useconds_t RetentionLockWait = 20'000;

bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Orders run names by their stamp, then by the number of a second run in the
// same second ("-2" before "-10").
bool EarlierRun(const std::string& a, const std::string& b) {
  auto key = [](const std::string& name) {
    const long extra = name.size() > 15 ? std::stol(name.substr(16)) : 0;
    return std::make_pair(name.substr(0, 15), extra);
  };
  return key(a) < key(b);
}

[[noreturn]] void Refuse(int err, const fs::path& path) { detail::ThrowErrno(err, "keep a backup", path); }

// The file to keep, open for reading under the link rule the save reads
// and writes by. What that rule refuses (another user's link, say) is
// nothing to keep: the save refuses it too, and the reset deletes only the
// link, not what it points to.
ScopedFd OpenToKeep(const fs::path& source) {
  try {
    return ScopedFd(OpenForReading(source));
  } catch (const FatalError&) {
    return ScopedFd();
  }
}

// Copies what the open file holds into `out`, its holes left holes, so a
// sparse file costs no more than its data to keep. 0 or the errno that
// stopped it.
int CopyBytes(int file, int out, off_t size, const fs::path& where) {
  std::string block(CopyBlock, '\0');
  Progress progress("Keeping a copy of", where.string(), static_cast<uint64_t>(size));
  for (off_t at = 0;;) {
    const off_t data = lseek(file, at, SEEK_DATA);
    if (data < 0) {
      if (errno == ENXIO) break;  // nothing but a hole from here on
      return errno;
    }
    const off_t hole = lseek(file, data, SEEK_HOLE);
    if (hole < 0 || lseek(file, data, SEEK_SET) != data || lseek(out, data, SEEK_SET) != data) return errno;
    for (at = data; at < hole;) {
      const ssize_t n = sys::Read(file, block.data(), static_cast<size_t>(std::min<off_t>(CopyBlock, hole - at)));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return errno;
      if (n == 0) break;  // cut short meanwhile
      for (ssize_t done = 0; done < n;) {
        const ssize_t put = sys::Write(out, block.data() + done, static_cast<size_t>(n - done));
        if (put > 0)
          done += put;
        else if (put == 0)
          return ENOSPC;
        else if (errno != EINTR)
          return errno;
      }
      progress.Update(static_cast<uint64_t>(at += n));
    }
    if (at < hole) break;
  }
  // As long as the file is now, a hole at its end included.
  struct stat now {};
  if (sys::Fstat(file, &now) != 0) return errno;
  return ftruncate(out, now.st_size) == 0 ? 0 : errno;
}

// Keeps the open file `file` as `name` in the run folder: a clone that
// shares its blocks where the file system offers one, a copy otherwise;
// never a hard link, so what a node writes into the file later (it may hold
// it open) changes nothing kept. The copy is given the kept file's owner,
// group and mode by the rule of every file the editor writes, before a byte
// is in it.
void CopyInto(int file, int run, const std::string& name, const fs::path& where) {
  DataFile kept{where, true};
  if (sys::Fstat(file, &kept.status) != 0) Refuse(errno, where);
  ScopedFd out(openat(run, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!out.ok()) Refuse(errno, where);
  try {
    ApplyPermissionRule(out.get(), kept, where);
  } catch (const FatalError&) {
    unlinkat(run, name.c_str(), 0);
    throw;
  }
  int err = ioctl(out.get(), FICLONE, file) == 0 ? 0 : CopyBytes(file, out.get(), kept.status.st_size, where);
  if (err == 0 && sys::Fsync(out.get()) != 0) err = errno;
  if (err != 0) {
    unlinkat(run, name.c_str(), 0);
    Refuse(err, where);
  }
}

void RemoveRun(int backups, const std::string& name) {
  ScopedFd run(openat(backups, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!run.ok()) return;
  if (DIR* d = fdopendir(dup(run.get()))) {
    while (dirent* entry = readdir(d)) unlinkat(run.get(), entry->d_name, 0);
    closedir(d);
  }
  // Best effort: what cannot be removed stays, and costs only its space.
  unlinkat(backups, name.c_str(), AT_REMOVEDIR);
}

void SyncFolder(int folder, const fs::path& where) {
  if (sys::Fsync(folder) != 0 && errno != EINVAL && errno != ENOTSUP) Refuse(errno, where);
}

// A run that may be deleted: another of this user's complete runs, locked
// by us while the deletion decides.
struct Candidate {
  std::time_t time;
  std::string name;
  ScopedFd folder;
};

// A run folder left without a manifest by an editor that is gone (its lock
// is ours now): a save killed after it kept a file, before the manifest was
// renamed in. Completed from manifest.new where that names this run and
// every file it lists is there as listed; false otherwise.
bool CompletedFromWork(int folder, const std::string& name) {
  const std::optional<Manifest> work = ReadManifest(folder, ManifestWorkName);
  if (!work || work->run != name) return false;
  for (const ManifestFile& f : work->files) {
    ScopedFd kept(openat(folder, f.name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    const std::optional<ManifestFile> sum = kept.ok() ? SumOf(kept.get()) : std::nullopt;
    if (!sum || sum->size != f.size || sum->checksum != f.checksum) return false;
  }
  return renameat(folder, ManifestWorkName, folder, ManifestName) == 0 && sys::Fsync(folder) == 0;
}

// This user's complete runs other than `own`, oldest first. A run its editor
// still holds locked, one whose manifest names another run, another user's
// and one gone meanwhile are left out. An abandoned one (manifest.new but
// no manifest, its editor gone) is completed from manifest.new or else
// removed.
std::vector<Candidate> OwnCompleteRuns(int backups, const std::string& own) {
  std::vector<Candidate> runs;
  for (const std::string& name : RunNames(backups)) {
    if (name == own) continue;
    ScopedFd folder(OpenRunFolderOf(backups, name));
    struct stat st {};
    if (!folder.ok() || fstat(folder.get(), &st) != 0 || st.st_uid != geteuid()) continue;
    if (flock(folder.get(), LOCK_EX | LOCK_NB) != 0) continue;
    std::optional<Manifest> manifest = ReadManifest(folder.get());
    // manifest.new is written only once a file is kept, after the folder
    // was locked; a folder from before manifests has none and stays.
    if (!manifest && faccessat(folder.get(), ManifestWorkName, F_OK, AT_SYMLINK_NOFOLLOW) == 0) {
      if (!CompletedFromWork(folder.get(), name)) {
        RemoveRun(backups, name);
        continue;
      }
      manifest = ReadManifest(folder.get());
    }
    if (!manifest || manifest->run != name) continue;
    runs.push_back({manifest->time, name, std::move(folder)});
  }
  std::sort(runs.begin(), runs.end(), [](const Candidate& a, const Candidate& b) {
    return a.time != b.time ? a.time < b.time : EarlierRun(a.name, b.name);
  });
  return runs;
}

bool LockForDeletion(int backups) {
  for (int attempt = 0; attempt < RetentionLockTries; ++attempt) {
    if (flock(backups, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    usleep(RetentionLockWait);
  }
  return false;
}

// Deletes this user's complete runs beyond the newest KeptRuns - 1 besides
// `own`, with velkbak locked (LockForDeletion). One pass at a time: two
// passes at once would each leave out the runs the other holds locked, and
// keep more than they should.
void DeleteOldRunsLocked(int backups, const std::string& own) {
  std::vector<Candidate> runs = OwnCompleteRuns(backups, own);
  const size_t old = runs.size() > KeptRuns - 1 ? runs.size() - (KeptRuns - 1) : 0;
  runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(old), runs.end());
  for (const Candidate& run : runs) RemoveRun(backups, run.name);
  flock(backups, LOCK_UN);
}

// The owner, group and mode velkbak is made with: the game directory's, so
// every account that can write the game directory can keep runs in it.
// Writable by more than its owner, it is sticky, so no one but its owner
// renames or removes another's runs. A set-group-id game directory hands its
// group on; velkbak does too.
struct SharedForm {
  uid_t owner;
  gid_t group;
  mode_t mode;
};

SharedForm SharedFormOf(const fs::path& dir, const fs::path& where) {
  struct stat game {};
  if (stat(dir.empty() ? "." : dir.c_str(), &game) != 0) Refuse(errno, where);
  mode_t mode = (game.st_mode & (S_ISGID | 0777)) | S_IRWXU;
  if (mode & (S_IWGRP | S_IWOTH)) mode |= S_ISVTX;
  return {game.st_uid, game.st_gid, mode};
}

bool HasForm(const struct stat& st, const SharedForm& form) {
  return st.st_uid == form.owner && st.st_gid == form.group && (st.st_mode & 07777) == form.mode;
}

// Gives the open velkbak the shared form, when the running user may: root,
// or velkbak's owner. An earlier editor run as root left velkbak root's and
// closed; this hands it over. Only velkbak changes: each run folder in it
// stays its maker's.
void HandOver(int backups, const fs::path& dir, const fs::path& where) {
  struct stat now {};
  if (fstat(backups, &now) != 0) Refuse(errno, where);
  const SharedForm form = SharedFormOf(dir, where);
  if (HasForm(now, form) || (geteuid() != 0 && geteuid() != now.st_uid)) return;
  // An ordinary user may not give the folder away, maybe not even its
  // group: then it stays the user's, which only that user's runs need.
  if ((now.st_uid != form.owner || now.st_gid != form.group) && fchown(backups, form.owner, form.group) != 0 &&
      (errno != EPERM || (fchown(backups, static_cast<uid_t>(-1), form.group) != 0 && errno != EPERM)))
    Refuse(errno, where);
  if (fchmod(backups, form.mode) != 0) Refuse(errno, where);
}

// True when the shared form would let this user make run folders.
bool SharedFormAdmits(const SharedForm& form) {
  if (geteuid() == form.owner) return true;
  const mode_t bits = getegid() == form.group || group_member(form.group) ? form.mode >> 3 : form.mode;
  return (bits & (S_IWOTH | S_IXOTH)) == (S_IWOTH | S_IXOTH);
}

// A velkbak this user may not enter or write (error `err`), named `shown`.
// When it is so only because an earlier editor left it closed, the error
// says who can hand it over by running the editor once.
[[noreturn]] void RefuseBackupFolder(int err, const fs::path& dir, const fs::path& shown) {
  const fs::path where = dir / BackupFolderName;
  struct stat now {};
  if (err != EACCES || geteuid() == 0 || fstatat(AT_FDCWD, where.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISDIR(now.st_mode) || now.st_uid == geteuid())
    Refuse(err, shown);
  const SharedForm form = SharedFormOf(dir, where);
  if (HasForm(now, form) || !SharedFormAdmits(form)) Refuse(err, shown);
  const std::string owner = UserName(now.st_uid);
  const std::string reason =
      now.st_uid == form.owner
          ? "velkbak is closed to others: run velkedit once as " + owner + " or root to open it"
          : "velkbak belongs to " + owner + ": run velkedit once as root to hand it to " + UserName(form.owner);
  ThrowFatal(PathFileAccessError, "keep a backup (" + reason + ")", where.string());
}

}  // namespace

bool IsRunName(std::string_view name) {
  if (name.size() < 15 || name[8] != '-' || !AllDigits(name.substr(0, 8)) || !AllDigits(name.substr(9, 6)))
    return false;
  if (name.size() == 15) return true;
  return name[15] == '-' && name.size() <= 19 && AllDigits(name.substr(16));
}

std::vector<std::string> RunNames(int backupFolder) {
  std::vector<std::string> names;
  DIR* d = fdopendir(dup(backupFolder));
  if (!d) return names;
  rewinddir(d);  // the descriptor's place is shared with every earlier listing
  while (dirent* entry = readdir(d)) {
    struct stat st;
    if (IsRunName(entry->d_name) && fstatat(backupFolder, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISDIR(st.st_mode))
      names.emplace_back(entry->d_name);
  }
  closedir(d);
  std::sort(names.begin(), names.end(), EarlierRun);
  return names;
}

int OpenBackupFolder(const fs::path& dir) {
  return ::open((dir / BackupFolderName).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

int OpenRunFolderOf(int backupFolder, const std::string& name) {
  return openat(backupFolder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

BackupRun::~BackupRun() {
  if (!run_.ok()) return;
  ScopedFd backups(OpenBackupFolder(dir_));
  // The run is complete once unlocked; unlocked only under velkbak's lock,
  // so no other pass sees it complete before this one has run.
  const bool locked = backups.ok() && LockForDeletion(backups.get());
  run_ = ScopedFd();
  if (locked) DeleteOldRunsLocked(backups.get(), folder_);
}

void BackupRun::Keep(const fs::path& dir, std::string_view name) {
  const fs::path source = ResolveName(dir, name);
  const std::string onDisk = source.filename().string();
  if (kept_.count(onDisk) != 0) return;
  ScopedFd file = OpenToKeep(source);
  if (!file.ok()) return;
  ScopedFd run(OpenRunFolder(dir));
  CopyInto(file.get(), run.get(), onDisk, source);
  Record(run.get(), onDisk);
}

void BackupRun::Record(int run, const std::string& onDisk) {
  const fs::path where = dir_ / BackupFolderName / folder_;
  // The sum is of what the run holds: a copy may have met a file changing.
  ScopedFd kept(openat(run, onDisk.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  std::optional<ManifestFile> sum = kept.ok() ? SumOf(kept.get()) : std::nullopt;
  if (!sum) Refuse(errno, where / onDisk);
  sum->name = onDisk;
  std::vector<ManifestFile> files = files_;
  files.push_back(*sum);
  // The manifest's rename and the folder's sync put the copy and the
  // manifest listing it on the disk before the caller replaces or deletes
  // the file.
  WriteManifest(run, Manifest{folder_, started_, geteuid(), UserName(geteuid()), files}, where);
  files_ = std::move(files);
  kept_.insert(onDisk);
}

std::string BackupRun::KeepOpenFile(const fs::path& dir, std::string_view name, int fd) {
  const fs::path source = ResolveName(dir, name);
  const std::string onDisk = source.filename().string();
  struct stat mine {
  }, there{};
  if (sys::Fstat(fd, &mine) != 0) Refuse(errno, source);
  ScopedFd run(OpenRunFolder(dir));
  const bool held = fstatat(run.get(), onDisk.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0;
  const auto kept = openKept_.find(onDisk);
  const bool again = held && kept != openKept_.end() && kept->second == std::pair(mine.st_dev, mine.st_ino);
  if (held && !again) {
    if (!further_) further_ = std::make_unique<BackupRun>(stamp_);
    return further_->KeepOpenFile(dir, name, fd);
  }
  if (lseek(fd, 0, SEEK_SET) != 0) Refuse(errno, source);
  if (again) {
    // A later state of the same open file replaces the copy of the earlier
    // one, so a node that writes on fills no run folder after another.
    const std::string work = onDisk + ".new";
    unlinkat(run.get(), work.c_str(), 0);
    CopyInto(fd, run.get(), work, source);
    if (renameat(run.get(), work.c_str(), run.get(), onDisk.c_str()) != 0) Refuse(errno, source);
    std::erase_if(files_, [&](const ManifestFile& f) { return f.name == onDisk; });
  } else {
    CopyInto(fd, run.get(), onDisk, source);
  }
  Record(run.get(), onDisk);
  openKept_[onDisk] = {mine.st_dev, mine.st_ino};
  return std::string(BackupFolderName) + "/" + folder_ + "/" + onDisk;
}

int BackupRun::OpenRunFolder(const fs::path& dir) {
  const fs::path where = dir / BackupFolderName;
  const bool made = mkdir(where.c_str(), 0700) == 0;
  if (!made && errno != EEXIST) Refuse(errno, where);
  // Never through a link: the folder must be the game directory's own.
  ScopedFd backups(OpenBackupFolder(dir));
  if (!backups.ok()) {
    if (errno == ELOOP || errno == ENOTDIR) Refuse(EACCES, where);
    RefuseBackupFolder(errno, dir, where);
  }
  if (made || folder_.empty()) HandOver(backups.get(), dir, where);
  if (made) detail::SyncDirectory(dir, where);
  if (!folder_.empty()) {
    // Still ours under its name, or the run starts a new folder.
    int run = OpenRunFolderOf(backups.get(), folder_);
    struct stat now {
    }, made{};
    if (run >= 0 && fstat(run, &now) == 0 && fstat(run_.get(), &made) == 0 && now.st_dev == made.st_dev &&
        now.st_ino == made.st_ino)
      return run;
    if (run >= 0)
      close(run);
    else if (errno != ENOENT)
      Refuse(errno, where / folder_);
    folder_.clear();
    files_.clear();
    kept_.clear();
    openKept_.clear();
  }
  MakeRunFolder(backups.get(), dir);
  int run = dup(run_.get());
  if (run < 0) Refuse(errno, where / folder_);
  return run;
}

void BackupRun::MakeRunFolder(int backups, const fs::path& dir) {
  const fs::path where = dir / BackupFolderName;
  for (int attempt = 1;; ++attempt) {
    std::string name = attempt == 1 ? stamp_ : stamp_ + "-" + std::to_string(attempt);
    if (mkdirat(backups, name.c_str(), 0700) == 0) {
      folder_ = name;
      break;
    }
    if (errno == EACCES) RefuseBackupFolder(errno, dir, where / name);
    if (errno != EEXIST || attempt == MaxRunsPerSecond) Refuse(errno, where / name);
  }
  // Locked before it has a manifest, so no deletion ever takes it for a
  // complete run while this editor still keeps files in it.
  run_ = ScopedFd(OpenRunFolderOf(backups, folder_));
  if (!run_.ok()) Refuse(errno, where / folder_);
  if (flock(run_.get(), LOCK_EX) != 0) Refuse(errno, where / folder_);
  dir_ = dir;
  SyncFolder(backups, where);
  if (LockForDeletion(backups)) DeleteOldRunsLocked(backups, folder_);
}

void KeepBackup(Program& p, std::string_view name) {
  if (p.platform.backups) p.platform.backups->Keep(p.gameDir, name);
}

}  // namespace velk
