#include "backup/restore.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <istream>
#include <ostream>
#include <vector>

#include "backup/backup_run.h"
#include "backup/manifest.h"
#include "backup/scoped_fd.h"
#include "changelog/change_log.h"
#include "console/terminal_text.h"
#include "program/game_files.h"
#include "program/progress.h"
#include "recordfile/file_detail.h"
#include "recordfile/record_writer.h"
#include "recordfile/syscalls.h"

namespace velk {

namespace {

constexpr size_t CopyBlock = 64 * 1024;

// The regular files of an open run folder, sorted; its manifest is not one
// of them.
std::vector<std::string> FilesOf(int run) {
  std::vector<std::string> names;
  if (DIR* d = fdopendir(dup(run))) {
    rewinddir(d);   // the descriptor's place is shared with every earlier listing
    while (dirent* entry = readdir(d)) {
      struct stat st;
      const std::string_view name = entry->d_name;
      if (name != ManifestName && name != "manifest.new" &&
          fstatat(run, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
        names.emplace_back(name);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string RunPath(const std::string& run) { return std::string(BackupFolderName) + "/" + run; }

// Why the files of the open run folder are not the ones its manifest lists,
// or "" when they are.
std::string Mismatch(int run, const Manifest& m) {
  std::vector<std::string> listed;
  for (const ManifestFile& f : m.files) {
    listed.push_back(f.name);
    ScopedFd in(openat(run, f.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (!in.ok() || fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode))
      return EscapedForTerminal(f.name) + " is missing";
    const std::optional<ManifestFile> sum = SumOf(in.get());
    if (!sum || sum->size != f.size || sum->checksum != f.checksum)
      return EscapedForTerminal(f.name) + " is not the file kept";
  }
  std::sort(listed.begin(), listed.end());
  for (const std::string& name : FilesOf(run))
    if (!std::binary_search(listed.begin(), listed.end(), name))
      return EscapedForTerminal(name) + " is not in its manifest";
  return "";
}

std::string MadeBy(uid_t owner) {
  return "was made by " + EscapedForTerminal(UserName(owner)) + ", not by " + EscapedForTerminal(UserName(geteuid()));
}

// Why run `name` (open as `run`) may not be put back, or "" when it may.
// Only a run folder that this user made, that no one else can write, whose
// manifest names it and lists exactly its files, is trusted: its files are
// written over the game's files.
std::string Untrusted(int run, const std::string& name) {
  struct stat st {};
  if (fstat(run, &st) != 0) return "cannot be read";
  if (st.st_uid != geteuid()) return MadeBy(st.st_uid);
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return "may be written by others";
  const std::optional<Manifest> m = ReadManifest(run);
  if (!m) return "has no manifest: the run was never completed";
  if (m->run != name) return "holds the manifest of run " + EscapedForTerminal(m->run) + ": it was renamed";
  const std::string mismatch = Mismatch(run, *m);
  if (!mismatch.empty()) return "does not match its manifest: " + mismatch;
  return "";
}

void PutBack(const std::filesystem::path& dir, int run, const std::string& runName, const std::string& name) {
  const std::filesystem::path from = dir / BackupFolderName / runName / name;
  ScopedFd in(openat(run, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat st;
  if (!in.ok()) detail::ThrowErrno(errno, "read a backup", from);
  if (fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode)) detail::ThrowErrno(EACCES, "read a backup", from);
  RecordWriter out(dir, name);
  // The file as it was, whoever owns the one it replaces (or with none).
  out.TakePermissionsOf(st);
  std::string block(CopyBlock, '\0');
  Progress progress("Restoring", out.Target().string(), static_cast<uint64_t>(st.st_size));
  uint64_t copied = 0;
  for (;;) {
    ssize_t n = sys::Read(in.get(), block.data(), block.size());
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      detail::ThrowErrno(errno, "read a backup", from);
    }
    progress.Update(copied += static_cast<uint64_t>(n));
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
    ScopedFd run(OpenRunFolderOf(backups.get(), name));
    out << name;
    // Anyone who can write the game directory may have made velkbak and
    // named files in it: the names are escaped like every outside text.
    if (run.ok())
      for (const std::string& file : FilesOf(run.get())) out << ' ' << EscapedForTerminal(file);
    // Another user's run is closed to this one: whose it is, at least.
    struct stat st {};
    if (fstatat(backups.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_uid != geteuid())
      out << " (" << EscapedForTerminal(UserName(st.st_uid)) << "'s)";
    out << '\n';
  }
  return 0;
}

int RestoreBackupRun(const std::filesystem::path& dir, const std::string& run, bool yes, std::istream& in,
                     std::ostream& out, std::ostream& err, BackupRun& keep, const Platform& platform,
                     bool force) {
  ScopedFd backups(OpenBackupFolder(dir));
  ScopedFd folder(IsRunName(run) && backups.ok() ? OpenRunFolderOf(backups.get(), run) : -1);
  struct stat st {};
  // Another user's run is closed to this one: whose it is, at least.
  if (!folder.ok() && errno == EACCES && IsRunName(run) &&
      fstatat(backups.get(), run.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_uid != geteuid()) {
    err << "velkedit: " << RunPath(run) << ' ' << MadeBy(st.st_uid) << "; nothing restored\n";
    return 1;
  }
  if (!folder.ok()) {
    err << "velkedit: no run " << EscapedForTerminal(run) << " is kept here (velkedit restore lists them)\n";
    return 1;
  }
  // Locked as its maker locks it: no deletion of old runs (this restore's
  // own keeping included) takes it away while its files are put back.
  if (flock(folder.get(), LOCK_EX | LOCK_NB) != 0) {
    err << "velkedit: " << RunPath(run) << " is still being made by another editor; nothing restored\n";
    return 1;
  }
  if (const std::string why = Untrusted(folder.get(), run); !why.empty()) {
    err << "velkedit: " << RunPath(run) << ' ' << why << "; nothing restored\n";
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
