#include "recordfile/record_writer.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "recordfile/fatal_error.h"
#include "recordfile/file_detail.h"
#include "recordfile/file_system.h"
#include "recordfile/number_text.h"
#include "recordfile/syscalls.h"

namespace velk {

namespace {
constexpr size_t FlushSize = 64 * 1024;
constexpr size_t ZoneWidth = 14;

// A save that was killed part-way (a dropped connection, a power cut) leaves
// its temporary file behind; it never took the target's place. The next save
// of the same file removes those whose process is gone. One of a process
// that still runs (another copy of the editor saving the same file) stays.
void RemoveStaleTemporaries(const fs::path& dir, const std::string& prefix) {
  for (const std::string& entry : detail::DirectoryNames(dir)) {
    std::string_view name = entry;
    if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) continue;
    // The rest is the writer's process id, maybe followed by "." and a number.
    std::string_view rest = name.substr(prefix.size());
    size_t digits = rest.find_first_not_of("0123456789");
    std::string_view pidText = rest.substr(0, digits);
    if (pidText.empty() || pidText.size() > 9) continue;
    if (digits != std::string_view::npos) {
      std::string_view tail = rest.substr(digits);
      if (tail.size() < 2 || tail[0] != '.' || tail.find_first_not_of("0123456789", 1) != std::string_view::npos) continue;
    }
    pid_t pid = static_cast<pid_t>(std::stol(std::string(pidText)));
    if (pid <= 0 || pid == getpid()) continue;
    // Best effort: a leftover that cannot be removed does no harm.
    if (kill(pid, 0) != 0 && errno == ESRCH) sys::Unlink((dir / entry).c_str());
  }
}

mode_t DefaultFileMode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}
}  // namespace

RecordWriter::RecordWriter(const std::filesystem::path& dir, std::string_view name) {
  // A link keeps its place; the file it points to is the one replaced.
  target_ = detail::FollowLinks(ResolveName(dir, name));
  struct stat st;
  if (stat(target_.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode) || IsReadOnly(target_))
      ThrowFatal(PathFileAccessError, "open for writing", target_.string());
  } else if (detail::DirectoryMissing(target_)) {
    ThrowFatal(PathNotFound, "open for writing", target_.string());
  } else if (IsReadOnly(target_)) {
    ThrowFatal(PathFileAccessError, "open for writing", target_.string());
  }

  // The new contents go to a hidden file beside the target, so the rename
  // that puts them in place never crosses a file system.
  const std::string prefix = "." + target_.filename().string() + ".velktmp.";
  RemoveStaleTemporaries(target_.parent_path(), prefix);
  const std::string base = prefix + std::to_string(getpid());
  for (int attempt = 0;; ++attempt) {
    fs::path candidate = target_.parent_path() / (attempt == 0 ? base : base + "." + std::to_string(attempt));
    fd_ = sys::Open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd_ >= 0) {
      temp_ = candidate;
      break;
    }
    if (errno != EEXIST || attempt >= 100) detail::ThrowErrno(errno, "open for writing", target_);
  }
}

RecordWriter::~RecordWriter() {
  if (!committed_) Abandon();
}

void RecordWriter::WriteNumber(double value, int digits) { Put(NumberText(value, digits)); }

void RecordWriter::WriteText(std::string_view text) { Put(text); }

void RecordWriter::WriteZoneGap() { Put(std::string(ZoneWidth - column_ % ZoneWidth, ' ')); }

void RecordWriter::EndRecordLine() { Put("\r\n"); }

void RecordWriter::Put(std::string_view bytes) {
  if (committed_ || temp_.empty()) ThrowFatal(DeviceIoError, "write", target_.string());
  // The column counts the bytes since the last CR LF, which may have been
  // split between two writes.
  if (!bytes.empty()) {
    size_t crlf = bytes.rfind("\r\n");
    if (crlf != std::string_view::npos) {
      column_ = bytes.size() - crlf - 2;
    } else if (lastWasCr_ && bytes.front() == '\n') {
      column_ = bytes.size() - 1;
    } else {
      column_ += bytes.size();
    }
    lastWasCr_ = bytes.back() == '\r';
  }
  buffer_.append(bytes);
  if (buffer_.size() >= FlushSize) Flush();
}

void RecordWriter::Flush() {
  size_t done = 0;
  while (done < buffer_.size()) {
    ssize_t n = sys::Write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = ENOSPC;  // the disk took nothing more
    if (n <= 0) Fail("write");
    done += static_cast<size_t>(n);
  }
  buffer_.clear();
}

void RecordWriter::Commit() {
  if (committed_) return;
  if (temp_.empty()) ThrowFatal(DeviceIoError, "write", target_.string());
  Flush();

  // The new file takes the old one's owner (where allowed) and mode bits.
  struct stat old;
  if (stat(target_.c_str(), &old) == 0) {
    if (old.st_uid != geteuid() || old.st_gid != getegid()) {
      if (fchown(fd_, old.st_uid, old.st_gid) != 0) {
        // Not permitted for an ordinary user: the file becomes theirs.
      }
    }
    if (fchmod(fd_, old.st_mode & 07777) != 0) Fail("set permissions");
  } else if (fchmod(fd_, DefaultFileMode()) != 0) {
    Fail("set permissions");
  }

  if (sys::Fsync(fd_) != 0) Fail("flush to disk");
  int fd = fd_;
  fd_ = -1;
  if (sys::Close(fd) != 0) Fail("close");
  if (sys::Rename(temp_.c_str(), target_.c_str()) != 0) Fail("rename");
  committed_ = true;
  temp_.clear();
  detail::SyncDirectory(target_.parent_path(), target_);
}

void RecordWriter::Fail(const char* operation) {
  int err = errno;
  Abandon();
  detail::ThrowErrno(err, operation, target_);
}

void RecordWriter::Abandon() noexcept {
  if (fd_ >= 0) {
    sys::Close(fd_);
    fd_ = -1;
  }
  if (!temp_.empty()) {
    sys::Unlink(temp_.c_str());
    temp_.clear();
  }
  buffer_.clear();
}

}  // namespace velk
