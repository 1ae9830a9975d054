#include "changelog/log_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <thread>

#include "base/fatal_error.h"
#include "changelog/change_log.h"
#include "recordfile/file_detail.h"

namespace velk {

namespace {

// Short enough that a queue of saves moves on at once, long enough not to
// spin.
constexpr std::chrono::milliseconds PollInterval{5};

}  // namespace

ScopedFd LockChangeLog(const std::filesystem::path& dir, std::chrono::milliseconds wait) {
  const std::filesystem::path where = dir.empty() ? std::filesystem::path(".") : dir;
  const std::filesystem::path log = where / ChangeLogName;
  // Not through the system-call seam: the directory is no data file, and
  // its lock must not move the calls a test counts.
  ScopedFd fd(::open(where.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.ok()) detail::ThrowErrno(errno, "lock", log);
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) detail::ThrowErrno(errno, "lock", log);
    if (std::chrono::steady_clock::now() >= deadline) ThrowFatal(PathFileAccessError, "lock", log.string());
    std::this_thread::sleep_for(PollInterval);
  }
  return fd;
}

}  // namespace velk
