#pragma once
// Helpers of the tests that plant things in a game directory as another user
// who can write it would: links they own, FIFOs, devices, sockets.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "support/test_support.h"

namespace velk::test {

// The other user: nobody.
inline constexpr uid_t OtherUser = 65534;
inline constexpr gid_t OtherGroup = 65534;

inline bool IsRoot() { return geteuid() == 0; }

// Everything about a directory entry that a refused plant must leave as it
// was: its kind, owner, mode, and the bytes of a regular file.
struct EntryState {
  bool exists = false;
  mode_t mode = 0;
  uid_t uid = 0;
  gid_t gid = 0;
  std::string bytes;
  bool operator==(const EntryState&) const = default;
};

inline EntryState StateOf(const fs::path& path) {
  EntryState s;
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return s;
  s = {true, st.st_mode, st.st_uid, st.st_gid, {}};
  if (S_ISREG(st.st_mode)) s.bytes = ReadBytes(path);
  return s;
}

// A symbolic link at `at` to `to`, owned by `owner` (needs root for another
// user's).
inline void PlantLink(const fs::path& to, const fs::path& at, uid_t owner = geteuid()) {
  fs::create_symlink(to, at);
  if (owner != geteuid() && lchown(at.c_str(), owner, OtherGroup) != 0) throw std::runtime_error("lchown");
}

inline void PlantSocket(const fs::path& at) {
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, at.c_str(), sizeof addr.sun_path - 1);
  int rc = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  close(fd);
  if (rc != 0) throw std::runtime_error("bind " + at.string());
}

}  // namespace velk::test
