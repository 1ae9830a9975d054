#include "backup/restore.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <istream>
#include <ostream>
#include <vector>

#include "backup/backup_run.h"
#include "backup/scoped_fd.h"
#include "changelog/change_log.h"
#include "console/terminal_text.h"
#include "program/game_files.h"
#include "recordfile/file_detail.h"
#include "recordfile/record_writer.h"
#include "recordfile/syscalls.h"

namespace velk {

namespace {

constexpr size_t CopyBlock = 64 * 1024;

// The regular files of an open run folder, sorted.
std::vector<std::string> FilesOf(int run) {
  std::vector<std::string> names;
  if (DIR* d = fdopendir(dup(run))) {
    while (dirent* entry = readdir(d)) {
      struct stat st;
      if (fstatat(run, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
        names.emplace_back(entry->d_name);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

ScopedFd OpenRun(int backups, const std::string& run) {
  return ScopedFd(openat(backups, run.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// Only a run folder that this user made and no one else can write is
// trusted: its files are written over the game's files.
bool MadeByThisUser(int run) {
  struct stat st;
  return fstat(run, &st) == 0 && st.st_uid == geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

void PutBack(const std::filesystem::path& dir, int run, const std::string& runName, const std::string& name) {
  const std::filesystem::path from = dir / BackupFolderName / runName / name;
  ScopedFd in(openat(run, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat st;
  if (!in.ok()) detail::ThrowErrno(errno, "read a backup", from);
  if (fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode)) detail::ThrowErrno(EACCES, "read a backup", from);
  RecordWriter out(dir, name);
  std::string block(CopyBlock, '\0');
  for (;;) {
    ssize_t n = sys::Read(in.get(), block.data(), block.size());
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      detail::ThrowErrno(errno, "read a backup", from);
    }
    out.WriteText(std::string_view(block.data(), static_cast<size_t>(n)));
  }
  out.Commit();
}

bool Confirmed(const std::string& run, const std::vector<std::string>& files, std::istream& in,
               std::ostream& err) {
  err << "Run " << run << " holds:";
  for (const std::string& name : files) err << ' ' << EscapedForTerminal(name);
  err << "\nPut these files back in place of the current ones? (y/N) " << std::flush;
  std::string answer;
  std::getline(in, answer);
  return !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y');
}

}  // namespace

int ListBackupRuns(const std::filesystem::path& dir, std::ostream& out, std::ostream& err) {
  ScopedFd backups(OpenBackupFolder(dir));
  std::vector<std::string> runs;
  if (backups.ok()) runs = RunNames(backups.get());
  if (runs.empty()) err << "velkedit: no backups are kept here\n";
  for (const std::string& name : runs) {
    ScopedFd run = OpenRun(backups.get(), name);
    out << name;
    // Anyone who can write the game directory may have made velkbak and
    // named files in it: the names are escaped like every outside text.
    if (run.ok())
      for (const std::string& file : FilesOf(run.get())) out << ' ' << EscapedForTerminal(file);
    out << '\n';
  }
  return 0;
}

int RestoreBackupRun(const std::filesystem::path& dir, const std::string& run, bool yes, std::istream& in,
                     std::ostream& out, std::ostream& err, BackupRun& keep, const Platform& platform,
                     bool force) {
  ScopedFd backups(OpenBackupFolder(dir));
  ScopedFd folder = IsRunName(run) && backups.ok() ? OpenRun(backups.get(), run) : ScopedFd();
  if (!folder.ok()) {
    err << "velkedit: no run " << EscapedForTerminal(run) << " is kept here (velkedit restore lists them)\n";
    return 1;
  }
  if (!MadeByThisUser(folder.get())) {
    err << "velkedit: " << BackupFolderName << '/' << run << " was not made by this user; nothing restored\n";
    return 1;
  }
  const std::vector<std::string> files = FilesOf(folder.get());
  if (files.empty()) {
    err << "velkedit: run " << run << " holds no files\n";
    return 1;
  }
  // A node in the game holding a file open goes on with the old one.
  const std::vector<std::string> held = HolderLines(HoldersOf(dir, files, platform.holders));
  for (const std::string& line : held) err << "velkedit: " << EscapedForTerminal(line) << '\n';
  if (yes && !force && !held.empty()) {
    err << "velkedit: the game is running; nothing restored (--force restores all the same)\n";
    return 1;
  }
  if (!held.empty() && !yes) err << "velkedit: their writes after the restore would go to the old files.\n";
  if (!yes && !Confirmed(run, files, in, err)) {
    err << "Nothing restored.\n";
    return 1;
  }
  ChangeLog log("restore");
  for (const std::string& name : files) {
    keep.Keep(dir, name);
    log.Around(dir, name, [&] { PutBack(dir, folder.get(), run, name); });
    out << "restored " << EscapedForTerminal(name) << '\n';
  }
  if (!keep.FolderName().empty())
    out << "The files replaced are kept in " << BackupFolderName << '/' << keep.FolderName() << ".\n";
  if (std::optional<std::string> problem = log.Write(dir, platform)) err << "velkedit restore: " << *problem << '\n';
  return 0;
}

}  // namespace velk
