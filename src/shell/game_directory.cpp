#include "shell/game_directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <deque>
#include <string>
#include <vector>

#include "backup/scoped_fd.h"
#include "base/fatal_error.h"

namespace velk {

namespace {

namespace fs = std::filesystem;

// As for data file names: longer chains are taken for a loop.
constexpr int MaxLinkHops = 40;
constexpr const char* Operation = "enter the game directory";

[[noreturn]] void Refuse(const char* reason, const fs::path& link) {
  ThrowFatal(PathFileAccessError, std::string(Operation) + " (" + reason + ")", link.string());
}

void AddPartsInFront(std::deque<std::string>& parts, const fs::path& path) {
  std::vector<std::string> more;
  for (const fs::path& part : path.relative_path()) more.push_back(part.string());
  parts.insert(parts.begin(), more.begin(), more.end());
}

std::string LinkText(int at, const std::string& name, const fs::path& shown) {
  std::vector<char> buf(PATH_MAX + 1);
  ssize_t n = readlinkat(at, name.c_str(), buf.data(), buf.size());
  if (n < 0) return {};
  if (static_cast<size_t>(n) == buf.size()) Refuse("changed while opened", shown);
  return std::string(buf.data(), static_cast<size_t>(n));
}

}  // namespace

int OpenGameDirectory(const fs::path& dir) {
  std::deque<std::string> parts;
  AddPartsInFront(parts, dir);
  ScopedFd at(open(dir.is_absolute() ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  fs::path shown = dir.is_absolute() ? fs::path("/") : fs::path();  // the way so far, for messages
  for (int hops = 0; at.ok() && !parts.empty();) {
    const std::string part = parts.front();
    parts.pop_front();
    if (part.empty() || part == ".") continue;
    const fs::path here = shown / part;
    struct stat st {};
    if (fstatat(at.get(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return -1;
    if (S_ISLNK(st.st_mode)) {
      if (st.st_uid != geteuid() && st.st_uid != 0) Refuse("a link owned by another user", here);
      if (st.st_nlink != 1) Refuse("a link with a second name", here);
      if (++hops > MaxLinkHops) Refuse("too many links", here);
      const fs::path target = LinkText(at.get(), part, here);
      if (target.empty()) return -1;
      if (target.is_absolute()) {
        at = ScopedFd(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        shown = "/";
      }
      AddPartsInFront(parts, target);
      continue;
    }
    // A link put in the place of this part since it was looked at is not
    // followed: the open fails instead.
    ScopedFd next(openat(at.get(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next.ok() && errno == ELOOP) Refuse("changed while opened", here);
    if (!next.ok()) return -1;
    at = std::move(next);
    shown = here;
  }
  if (!at.ok()) return -1;
  return dup(at.get());
}

}  // namespace velk
