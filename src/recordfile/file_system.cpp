#include "recordfile/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <cerrno>

#include <algorithm>
#include <vector>

#include "base/fatal_error.h"
#include "recordfile/file_detail.h"
#include "recordfile/syscalls.h"

namespace velk {

namespace {

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

// One name within `dir`: the exact name when it exists, otherwise the first
// entry equal to it without regard to case, otherwise the name as given.
std::string ResolvePart(const fs::path& dir, const std::string& part) {
  if (part == "." || part == "..") return part;
  struct stat st;
  if (sys::Lstat((dir / part).c_str(), &st) == 0) return part;
  for (const std::string& name : detail::DirectoryNames(dir))
    if (SameIgnoringCase(name, part)) return name;
  return part;
}

bool IsRegularFile(const fs::path& path) {
  struct stat st;
  return sys::Stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool HasWildcard(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

void DeleteOne(const fs::path& path) {
  if (!IsRegularFile(path)) ThrowFatal(FileNotFound, "delete", path.string());
  if (IsReadOnly(path)) ThrowFatal(PathFileAccessError, "delete", path.string());
  if (sys::Unlink(path.c_str()) != 0) detail::ThrowErrno(errno, "delete", path);
}

}  // namespace

namespace detail {

std::vector<std::string> DirectoryNames(const fs::path& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return names;
  while (dirent* entry = readdir(d)) {
    std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  closedir(d);
  // Sorted, so the choice among several names that differ only in case
  // does not depend on the order the directory happens to list them.
  std::sort(names.begin(), names.end());
  return names;
}

bool DirectoryMissing(const fs::path& file) {
  fs::path dir = file.parent_path();
  if (dir.empty()) return false;
  struct stat st;
  return sys::Stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode);
}

void ThrowErrno(int err, std::string operation, const fs::path& file) {
  bool dirMissing = (err == ENOENT || err == ENOTDIR) && DirectoryMissing(file);
  ThrowFatal(ErrorNumberFromErrno(err, dirMissing), std::move(operation), file.string());
}

void SyncDirectory(const fs::path& dir, const fs::path& forFile) {
  fs::path where = dir.empty() ? fs::path(".") : dir;
  int fd = sys::Open(where.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) {
    // A directory that may be written but not read cannot be synced.
    if (errno == EACCES) return;
    ThrowErrno(errno, "sync directory", forFile);
  }
  int rc = sys::Fsync(fd);
  int err = errno;
  sys::Close(fd);
  if (rc != 0 && err != EINVAL && err != ENOTSUP) ThrowErrno(err, "sync directory", forFile);
}

}  // namespace detail

fs::path ResolveName(const fs::path& dir, std::string_view name) {
  fs::path given{std::string(name)};
  fs::path current = given.is_absolute() ? given.root_path() : dir;
  for (const fs::path& part : given.relative_path()) {
    std::string text = part.string();
    if (text.empty()) continue;
    current /= ResolvePart(current, text);
  }
  return current;
}

bool FileExists(const fs::path& dir, std::string_view name) { return IsRegularFile(ResolveName(dir, name)); }

bool EntryExists(const fs::path& dir, std::string_view name) {
  struct stat st;
  return sys::Lstat(ResolveName(dir, name).c_str(), &st) == 0;
}

void DeleteFile(const fs::path& dir, std::string_view name) {
  if (!HasWildcard(name)) {
    DeleteOne(ResolveName(dir, name));
    return;
  }
  // A pattern in the last part of the name: every matching regular file,
  // in name order; "*.*" matches every name, as it always has.
  fs::path given{std::string(name)};
  fs::path folder = given.has_parent_path() ? ResolveName(dir, given.parent_path().string()) : dir;
  std::string pattern = given.filename().string();
  std::vector<fs::path> matches;
  for (const std::string& entry : detail::DirectoryNames(folder)) {
    bool match = pattern == "*.*" || fnmatch(pattern.c_str(), entry.c_str(), FNM_CASEFOLD) == 0;
    if (match && IsRegularFile(folder / entry)) matches.push_back(folder / entry);
  }
  if (matches.empty()) ThrowFatal(FileNotFound, "delete", (folder / pattern).string());
  for (const fs::path& path : matches) DeleteOne(path);
  detail::SyncDirectory(folder, folder / pattern);
}

bool IsReadOnly(const fs::path& path) {
  struct stat st;
  bool exists = sys::Stat(path.c_str(), &st) == 0;
  // The mode bits count by themselves: root could write such a file, but
  // the game and the operator treat it as protected.
  if (exists && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return true;
  fs::path probe = exists ? path : path.parent_path();
  if (probe.empty()) probe = ".";
  struct statvfs vfs;
  if (sys::Statvfs(probe.c_str(), &vfs) == 0 && (vfs.f_flag & ST_RDONLY)) return true;
  if (exists && sys::Access(path.c_str(), W_OK) != 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
    return true;
  return false;
}

}  // namespace velk
