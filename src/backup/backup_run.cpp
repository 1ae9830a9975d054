#include "backup/backup_run.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "backup/scoped_fd.h"
#include "program/program.h"
#include "recordfile/data_file.h"
#include "recordfile/fatal_error.h"
#include "recordfile/file_detail.h"
#include "recordfile/file_system.h"
#include "recordfile/syscalls.h"

namespace velk {

namespace {

constexpr size_t CopyBlock = 64 * 1024;
constexpr int MaxRunsPerSecond = 100;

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

// A hard link to the open file itself, so the file kept is the one that was
// checked, whatever happens to the name meanwhile.
bool LinkInto(int file, int run, const std::string& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(file);
  if (linkat(AT_FDCWD, self.c_str(), run, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  return errno == EEXIST;
}

// The copy is given the kept file's owner, group and mode by the rule of
// every file the editor writes, before a byte is in it.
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
  int err = 0;
  std::string block(CopyBlock, '\0');
  for (ssize_t n; err == 0 && (n = sys::Read(file, block.data(), block.size())) != 0;) {
    if (n < 0) {
      if (errno != EINTR) err = errno;
      continue;
    }
    for (ssize_t done = 0; err == 0 && done < n;) {
      ssize_t put = sys::Write(out.get(), block.data() + done, static_cast<size_t>(n - done));
      if (put > 0) done += put;
      else if (put == 0) err = ENOSPC;
      else if (errno != EINTR) err = errno;
    }
  }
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

void BackupRun::Keep(const fs::path& dir, std::string_view name) {
  const fs::path source = ResolveName(dir, name);
  const std::string onDisk = source.filename().string();
  if (kept_.count(onDisk) != 0) return;
  ScopedFd file = OpenToKeep(source);
  if (!file.ok()) return;
  ScopedFd run(OpenRunFolder(dir));
  if (!LinkInto(file.get(), run.get(), onDisk)) CopyInto(file.get(), run.get(), onDisk, source);
  SyncFolder(run.get(), dir / BackupFolderName / folder_);
  kept_.insert(onDisk);
}

std::string BackupRun::KeepOpenFile(const fs::path& dir, std::string_view name, int fd) {
  const fs::path source = ResolveName(dir, name);
  const std::string onDisk = source.filename().string();
  struct stat mine {}, there {};
  if (sys::Fstat(fd, &mine) != 0) Refuse(errno, source);
  ScopedFd run(OpenRunFolder(dir));
  const bool held = fstatat(run.get(), onDisk.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0;
  if (held && (there.st_dev != mine.st_dev || there.st_ino != mine.st_ino)) {
    if (!further_) further_ = std::make_unique<BackupRun>(stamp_);
    return further_->KeepOpenFile(dir, name, fd);
  }
  if (!held) {
    // A file replaced has no name left to link to: what it holds is copied.
    if (lseek(fd, 0, SEEK_SET) != 0) Refuse(errno, source);
    if (!LinkInto(fd, run.get(), onDisk)) CopyInto(fd, run.get(), onDisk, source);
    SyncFolder(run.get(), dir / BackupFolderName / folder_);
    kept_.insert(onDisk);
  }
  return std::string(BackupFolderName) + "/" + folder_ + "/" + onDisk;
}

int BackupRun::OpenRunFolder(const fs::path& dir) {
  const fs::path where = dir / BackupFolderName;
  if (mkdir(where.c_str(), 0700) != 0 && errno != EEXIST) Refuse(errno, where);
  // Never through a link: the folder must be the game directory's own.
  ScopedFd backups(OpenBackupFolder(dir));
  if (!backups.ok()) Refuse(errno == ELOOP || errno == ENOTDIR ? EACCES : errno, where);
  if (!folder_.empty()) {
    int run = openat(backups.get(), folder_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (run >= 0) return run;
    if (errno != ENOENT) Refuse(errno, where / folder_);
    folder_.clear();   // removed meanwhile: the run starts a new folder
  }
  MakeRunFolder(backups.get(), dir);
  int run = openat(backups.get(), folder_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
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
    if (errno != EEXIST || attempt == MaxRunsPerSecond) Refuse(errno, where / name);
  }
  SyncFolder(backups, where);
  std::vector<std::string> runs = RunNames(backups);
  // Our own folder stays even when a clock set back makes it look oldest.
  runs.erase(std::remove(runs.begin(), runs.end(), folder_), runs.end());
  for (size_t i = 0; i + (KeptRuns - 1) < runs.size(); ++i) RemoveRun(backups, runs[i]);
}

void KeepBackup(Program& p, std::string_view name) {
  if (p.platform.backups) p.platform.backups->Keep(p.gameDir, name);
}

}  // namespace velk
