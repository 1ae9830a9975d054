#include "recordfile/data_file.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

#include <algorithm>
#include <string>
#include <vector>

#include "base/fatal_error.h"
#include "recordfile/file_detail.h"
#include "recordfile/file_system.h"
#include "recordfile/syscalls.h"

namespace velk {

namespace {

// Chains of links longer than this are taken for a loop.
constexpr int MaxLinkHops = 40;
// Another writer may plant the work file's name again between the removal
// and the creation; a few more tries tell a race from a siege.
constexpr int WorkFileAttempts = 10;

enum class Refusal { None, ForeignLink, SecondName, DanglingLink, NotRegular, LinkLoop };

const char* Reason(Refusal refusal) {
  switch (refusal) {
    case Refusal::ForeignLink:
      return "a link owned by another user";
    case Refusal::SecondName:
      return "a link with a second name";
    case Refusal::DanglingLink:
      return "a link to a missing file";
    case Refusal::NotRegular:
      return "not a regular file";
    case Refusal::LinkLoop:
      return "too many links";
    case Refusal::None:
      break;
  }
  return "";
}

// Where a walk along the links of a name ended.
struct Walk {
  DataFile file;
  Refusal refusal = Refusal::None;
  fs::path refused;  // the entry that was refused
};

// Why the entry `st` (not a regular file) stops a walk after `hops` links,
// or None when it is a link that may be followed. A link made by root could
// only have been made by root, so it is as trusted as the user's own. A link
// with a second name may be a hard link made to such a link elsewhere, which
// would let anyone who can write the game directory bring it in.
Refusal RefusalOf(const struct stat& st, int hops) {
  if (!S_ISLNK(st.st_mode)) return Refusal::NotRegular;
  if (st.st_uid != geteuid() && st.st_uid != 0) return Refusal::ForeignLink;
  if (st.st_nlink != 1) return Refusal::SecondName;
  if (hops == MaxLinkHops) return Refusal::LinkLoop;
  return Refusal::None;
}

fs::path LinkTarget(const fs::path& link, const struct stat& st, const char* operation) {
  std::vector<char> buf(std::max<size_t>(static_cast<size_t>(st.st_size) + 1, 4096));
  ssize_t n = sys::Readlink(link.c_str(), buf.data(), buf.size());
  if (n < 0) detail::ThrowErrno(errno, operation, link);
  // A target that fills the buffer may have been cut: the link changed
  // since it was looked at.
  if (static_cast<size_t>(n) == buf.size())
    ThrowFatal(PathFileAccessError, std::string(operation) + " (changed while opened)", link.string());
  fs::path next(std::string(buf.data(), static_cast<size_t>(n)));
  return next.is_absolute() ? next : link.parent_path() / next;
}

// Follows the links at `start` as long as the link rule allows.
Walk FollowTrustedLinks(const fs::path& start, const char* operation) {
  Walk w;
  w.file.path = start;
  fs::path lastLink;
  for (int hops = 0;; ++hops) {
    struct stat st {};
    if (sys::Lstat(w.file.path.c_str(), &st) != 0) {
      if (errno != ENOENT && errno != ENOTDIR) detail::ThrowErrno(errno, operation, w.file.path);
      if (hops > 0) w = Walk{w.file, Refusal::DanglingLink, lastLink};
      return w;
    }
    if (S_ISREG(st.st_mode)) {
      w.file.exists = true;
      w.file.status = st;
      return w;
    }
    if (Refusal refusal = RefusalOf(st, hops); refusal != Refusal::None) return Walk{w.file, refusal, w.file.path};
    lastLink = w.file.path;
    w.file.path = LinkTarget(w.file.path, st, operation);
  }
}

[[noreturn]] void Refuse(int number, const char* operation, const Walk& w) {
  ThrowFatal(number, std::string(operation) + " (" + Reason(w.refusal) + ")", w.refused.string());
}

// Gives the new file `fd` the owner and group asked for where the system
// allows it. An ordinary user may not give a file away; the group alone may
// still be set (a file shared with the game through its group).
void GiveTo(int fd, uid_t owner, gid_t group, const fs::path& forFile) {
  if (owner == geteuid() && group == getegid()) return;
  bool given = sys::Fchown(fd, owner, group) == 0;
  if (!given && errno == EPERM) given = sys::Fchown(fd, static_cast<uid_t>(-1), group) == 0;
  if (!given && errno != EPERM) detail::ThrowErrno(errno, "set the owner", forFile);
}

}  // namespace

DataFile ResolveForWriting(const fs::path& dir, std::string_view name) {
  const char* operation = "open for writing";
  Walk w = FollowTrustedLinks(ResolveName(dir, name), operation);
  if (w.refusal != Refusal::None) Refuse(PathFileAccessError, operation, w);
  if (!w.file.exists && detail::DirectoryMissing(w.file.path))
    ThrowFatal(PathNotFound, operation, w.file.path.string());
  if (IsReadOnly(w.file.path)) ThrowFatal(PathFileAccessError, operation, w.file.path.string());
  return w.file;
}

DataFile ResolveForLooking(const fs::path& dir, std::string_view name) {
  Walk w = FollowTrustedLinks(ResolveName(dir, name), "look up");
  if (w.refusal != Refusal::None) w.file.exists = false;
  return w.file;
}

int OpenForReading(const fs::path& path) {
  const char* operation = "open for reading";
  // Another editor's save may rename a new file in between the check and the
  // open: then the name is checked again, and the new file opened. A name
  // that keeps changing is refused, and so is anything but a regular file.
  constexpr int Attempts = 10;
  for (int attempt = 1;; ++attempt) {
    Walk w = FollowTrustedLinks(path, operation);
    if (w.refusal == Refusal::DanglingLink || w.refusal == Refusal::NotRegular) Refuse(FileNotFound, operation, w);
    if (w.refusal != Refusal::None) Refuse(PathFileAccessError, operation, w);
    if (!w.file.exists) detail::ThrowErrno(ENOENT, operation, path);

    // Without O_NONBLOCK a FIFO swapped in after the check would block the
    // open until a writer came; for a regular file the flag changes nothing.
    const fs::path& file = w.file.path;
    int fd = sys::Open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY);
    if (fd < 0) {
      if (errno == ELOOP) ThrowFatal(PathFileAccessError, "open for reading (changed while opened)", file.string());
      if (errno == ENOENT && attempt < Attempts) continue;
      detail::ThrowErrno(errno, operation, file);
    }
    struct stat st {};
    if (sys::Fstat(fd, &st) != 0) {
      int err = errno;
      sys::Close(fd);
      detail::ThrowErrno(err, operation, file);
    }
    const bool regular = S_ISREG(st.st_mode);
    if (regular && st.st_dev == w.file.status.st_dev && st.st_ino == w.file.status.st_ino) return fd;
    sys::Close(fd);
    // Anything but a regular file swapped in is refused at once.
    if (!regular || attempt == Attempts)
      ThrowFatal(PathFileAccessError, "open for reading (changed while opened)", file.string());
  }
}

int CreateExclusive(const fs::path& path) {
  return sys::Open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY, 0600);
}

int CreateWorkFile(const fs::path& path) {
  for (int attempt = 0; attempt < WorkFileAttempts; ++attempt) {
    if (sys::Unlink(path.c_str()) != 0 && errno != ENOENT) detail::ThrowErrno(errno, "remove the old work file", path);
    int fd = CreateExclusive(path);
    if (fd >= 0) return fd;
    if (errno != EEXIST) detail::ThrowErrno(errno, "create the work file", path);
  }
  ThrowFatal(PathFileAccessError, "create the work file", path.string());
}

mode_t NewFileMode(mode_t directoryMode) { return (directoryMode & 0666) | 0600; }

void ApplyPermissionRule(int fd, const DataFile& replaced, const fs::path& forFile) {
  struct stat like = replaced.status;
  mode_t mode = like.st_mode & 0777;
  if (!replaced.exists) {
    // Nothing replaced: the file belongs to whoever owns its directory (the
    // game's account, say, when root runs the editor), as the game's own
    // files do.
    const fs::path dir = forFile.parent_path().empty() ? fs::path(".") : forFile.parent_path();
    if (sys::Stat(dir.c_str(), &like) != 0) detail::ThrowErrno(errno, "set the owner", forFile);
    mode = NewFileMode(like.st_mode);
  }
  GiveTo(fd, like.st_uid, like.st_gid, forFile);
  if (sys::Fchmod(fd, mode) != 0) detail::ThrowErrno(errno, "set permissions", forFile);
}

}  // namespace velk
