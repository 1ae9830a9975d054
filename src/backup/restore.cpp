/*
 * Decides whether a kept run can go back over the game's files, and copies its files back one at a
 * time. WhyNotToRestore looks at the folder's owner and mode first, then holds its files against
 * its manifest; PutBackFile repeats none of this, so the caller has to ask first. Both take the
 * run folder as an open descriptor, so with the same one passed to both, the folder checked is the
 * folder copied from, even if its path changes in between.
 */
#include "backup/restore.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "backup/backup_run.h"
#include "backup/manifest.h"
#include "backup/scoped_fd.h"
#include "console/terminal_text.h"
#include "program/progress.h"
#include "recordfile/file_detail.h"
#include "recordfile/record_writer.h"
#include "recordfile/syscalls.h"

namespace velk {

// The regular files of an open run folder, sorted; its manifest is not one
// of them.
std::vector<std::string> FilesOf(int run) {
  std::vector<std::string> names;
  // closedir also closes the descriptor it works on, so the listing gets a duplicate and `run`
  // stays open for the caller. A folder that cannot be listed gives an empty list, not an error.
  if (DIR* d = fdopendir(dup(run))) {
    rewinddir(d);  // the descriptor's place is shared with every earlier listing
    while (dirent* entry = readdir(d)) {
      struct stat st;
      const std::string_view name = entry->d_name;
      // A manifest.new is what a killed manifest write leaves behind; listed here, it would make
      // Mismatch refuse an otherwise whole run.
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

namespace {

constexpr size_t CopyBlock = 64 * 1024;

// Why the files of the open run folder are not the ones its manifest lists,
// or "" when they are.
std::string Mismatch(int run, const Manifest& m) {
  // Compares both ways: each listed file must be present with its size and checksum, then each
  // file present must be listed. With a and b listed and a, b and c in the folder, the answer
  // names c.
  std::vector<std::string> listed;
  for (const ManifestFile& f : m.files) {
    listed.push_back(f.name);
    // O_NONBLOCK keeps a FIFO of that name from blocking the open; a symbolic link fails to open
    // and so counts as missing.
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

}  // namespace

std::string MadeBy(uid_t owner) {
  return "was made by " + EscapedForTerminal(UserName(owner)) + ", not by " + EscapedForTerminal(UserName(geteuid()));
}

std::string WhyNotToRestore(int run, const std::string& name) {
  struct stat st {};
  if (fstat(run, &st) != 0) return "cannot be read";
  if (st.st_uid != geteuid()) return MadeBy(st.st_uid);
  // Owner and mode come before the manifest because its checksums only tell a changed copy from
  // the kept one: they count for something only when nobody else could have rewritten both.
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return "may be written by others";
  const std::optional<Manifest> m = ReadManifest(run);
  if (!m) return "has no manifest: the run was never completed";
  if (m->run != name) return "holds the manifest of run " + EscapedForTerminal(m->run) + ": it was renamed";
  const std::string mismatch = Mismatch(run, *m);
  if (!mismatch.empty()) return "does not match its manifest: " + mismatch;
  return "";
}

void PutBackFile(const std::filesystem::path& dir, int run, const std::string& runName, const std::string& name) {
  const std::filesystem::path from = dir / BackupFolderName / runName / name;
  ScopedFd in(openat(run, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat st;
  if (!in.ok()) detail::ThrowErrno(errno, "read a backup", from);
  // fstat leaves errno unset when it succeeds on something that is not a regular file, so a fixed
  // error is passed.
  if (fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode)) detail::ThrowErrno(EACCES, "read a backup", from);
  RecordWriter out(dir, name);
  // The file as it was, whoever owns the one it replaces (or with none).
  out.TakePermissionsOf(st);
  std::string block(CopyBlock, '\0');
  Progress progress("Restoring", out.Target().string(), static_cast<uint64_t>(st.st_size));
  uint64_t copied = 0;
  for (;;) {
    // The copy runs to the end of the file; st_size only sets the scale of the progress display.
    ssize_t n = sys::Read(in.get(), block.data(), block.size());
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      detail::ThrowErrno(errno, "read a backup", from);
    }
    progress.Update(copied += static_cast<uint64_t>(n));
    out.WriteText(std::string_view(block.data(), static_cast<size_t>(n)));
  }
  // A failed read throws before this point, so a partly read copy is never committed.
  out.Commit();
}

}  // namespace velk
