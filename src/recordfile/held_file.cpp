/*
 * Keeps one descriptor on a data file and reads the contents back through it, so a later rename
 * over the name does not change which file is read. Both constructors end in Identify, which
 * records the device and inode and gives up the descriptor on failure. Ownership is single: moves
 * hand the descriptor on, and the destructor closes whatever is left.
 */
#include "recordfile/held_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <utility>

#include "recordfile/data_file.h"
#include "recordfile/file_detail.h"
#include "recordfile/file_system.h"
#include "recordfile/size_limit.h"
#include "recordfile/syscalls.h"

namespace velk {

namespace {
constexpr size_t ReadBlock = 64 * 1024;
}  // namespace

HeldFile::HeldFile(const std::filesystem::path& dir, std::string_view name)
    : path_(ResolveName(dir, name)), fd_(OpenForReading(path_)) {
  Identify();
}

// The duplicate shares its file offset with `fd`, so a read through either one moves both.
HeldFile::HeldFile(int fd, std::filesystem::path path) : path_(std::move(path)), fd_(fcntl(fd, F_DUPFD_CLOEXEC, 0)) {
  if (fd_ < 0) detail::ThrowErrno(errno, "open for reading", path_);
  Identify();
}

void HeldFile::Identify() {
  fcntl(fd_, F_SETFD, FD_CLOEXEC);
  struct stat st {};
  if (sys::Fstat(fd_, &st) != 0) {
    const int err = errno;
    // Both constructors call this, and a constructor that throws gets no destructor run, so the
    // descriptor is closed here. errno is saved first because the close may change it.
    sys::Close(std::exchange(fd_, -1));
    detail::ThrowErrno(err, "open for reading", path_);
  }
  dev_ = st.st_dev;
  ino_ = st.st_ino;
}

HeldFile::~HeldFile() {
  if (fd_ >= 0) sys::Close(fd_);
}

HeldFile::HeldFile(HeldFile&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)), dev_(other.dev_), ino_(other.ino_) {}

// The swap leaves this object's former descriptor with `other`, whose destructor closes it.
HeldFile& HeldFile::operator=(HeldFile&& other) noexcept {
  std::swap(path_, other.path_);
  std::swap(fd_, other.fd_);
  std::swap(dev_, other.dev_);
  std::swap(ino_, other.ino_);
  return *this;
}

std::string HeldFile::BytesFrom(off_t offset) const {
  // Held whole, so no larger than a reader would take it (size_limit.h),
  // however large the file grows meanwhile.
  const std::optional<off_t> limit = SizeLimitOf(path_.filename().string());
  struct stat st {};
  if (limit && sys::Fstat(fd_, &st) == 0 && st.st_size > *limit) RefuseOversized(path_, *limit);
  std::string bytes;
  std::string block(ReadBlock, '\0');
  // The offset stays where the last read left it, so each call seeks first.
  if (lseek(fd_, offset, SEEK_SET) != offset) detail::ThrowErrno(errno, "read", path_);
  for (;;) {
    const ssize_t n = sys::Read(fd_, block.data(), block.size());
    if (n == 0) return bytes;
    if (n < 0) {
      if (errno == EINTR) continue;
      detail::ThrowErrno(errno, "read", path_);
    }
    bytes.append(block.data(), static_cast<size_t>(n));
    // Counts from the file's start: with a limit of 100 and offset 90, an eleventh byte is
    // refused.
    if (limit && offset + static_cast<off_t>(bytes.size()) > *limit) RefuseOversized(path_, *limit);
  }
}

}  // namespace velk
