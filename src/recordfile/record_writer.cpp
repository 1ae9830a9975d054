#include "recordfile/record_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>

#include <string>
#include <utility>

#include "base/fatal_error.h"
#include "base/number_text.h"
#include "recordfile/directory_syncs.h"
#include "recordfile/file_detail.h"
#include "recordfile/file_system.h"
#include "recordfile/syscalls.h"

namespace velk {

namespace {
constexpr size_t FlushSize = 64 * 1024;
// Pieces at least this long are written straight from the caller's memory
// (a message file copies whole blocks of its reader this way).
constexpr size_t DirectWriteSize = 8 * 1024;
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
      if (tail.size() < 2 || tail[0] != '.' || tail.find_first_not_of("0123456789", 1) != std::string_view::npos)
        continue;
    }
    pid_t pid = static_cast<pid_t>(std::stol(std::string(pidText)));
    if (pid <= 0 || pid == getpid()) continue;
    // Best effort: a leftover that cannot be removed does no harm.
    if (kill(pid, 0) != 0 && errno == ESRCH) sys::Unlink((dir / entry).c_str());
  }
}

}  // namespace

RecordWriter::RecordWriter(const std::filesystem::path& dir, std::string_view name)
    : replaced_(ResolveForWriting(dir, name)), target_(replaced_.path) {
  // The new contents go to a hidden file beside the target, so the rename
  // that puts them in place never crosses a file system.
  const std::string prefix = "." + target_.filename().string() + ".velktmp.";
  RemoveStaleTemporaries(target_.parent_path(), prefix);
  const std::string base = prefix + std::to_string(getpid());
  for (int attempt = 0;; ++attempt) {
    fs::path candidate = target_.parent_path() / (attempt == 0 ? base : base + "." + std::to_string(attempt));
    fd_ = CreateExclusive(candidate);
    if (fd_ >= 0) {
      temp_ = candidate;
      break;
    }
    if (errno != EEXIST || attempt >= 100) detail::ThrowErrno(errno, "open for writing", target_);
  }
  Prepare();
}

RecordWriter::RecordWriter(const std::filesystem::path& dir, std::string_view name, std::string_view workName)
    : replaced_(ResolveForWriting(dir, name)), target_(replaced_.path) {
  const fs::path work = ResolveName(target_.parent_path(), workName);
  fd_ = CreateWorkFile(work);
  temp_ = work;
  Prepare();
}

RecordWriter::RecordWriter(Appending, const std::filesystem::path& file, const struct stat& written)
    : target_(file), appending_(true) {
  fd_ = sys::Open(file.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  if (fd_ < 0) detail::ThrowErrno(errno, "open for appending", file);
  struct stat st {};
  if (sys::Fstat(fd_, &st) != 0 || st.st_dev != written.st_dev || st.st_ino != written.st_ino) {
    sys::Close(std::exchange(fd_, -1));
    ThrowFatal(PathFileAccessError, "open for appending (changed since it was written)", file.string());
  }
  temp_ = file;
}

RecordWriter::RecordWriter(InMemory, std::string* into) : inMemory_(true), copy_(into) {}

// The permissions go on while the file is still empty: no one the old file
// kept out can open the new one, even for a moment, and after a crash the
// file on disk has them whatever it holds.
void RecordWriter::Prepare() {
  try {
    ApplyPermissionRule(fd_, replaced_, target_);
  } catch (const FatalError&) {
    Abandon();
    throw;
  }
}

void RecordWriter::ClearPermissions(mode_t bits) {
  struct stat st {};
  if (sys::Fstat(fd_, &st) != 0) Fail("set permissions");
  // A file appended to by a user who does not own it keeps a mode that is
  // closed enough already.
  if ((st.st_mode & bits) != 0 && sys::Fchmod(fd_, st.st_mode & 0777 & ~bits) != 0) Fail("set permissions");
}

void RecordWriter::TakePermissionsOf(const struct stat& kept) {
  if (committed_ || temp_.empty()) ThrowFatal(DeviceIoError, "set permissions", target_.string());
  replaced_ = DataFile{target_, true, kept};
  Prepare();
}

RecordWriter::~RecordWriter() {
  if (!committed_) Abandon();
}

void RecordWriter::WriteNumber(double value, int digits) { Put(NumberText(value, digits)); }

void RecordWriter::WriteText(std::string_view text) { Put(text); }

void RecordWriter::WriteZoneGap() { Put(std::string(ZoneWidth - column_ % ZoneWidth, ' ')); }

void RecordWriter::EndRecordLine() { Put("\r\n"); }

void RecordWriter::Put(std::string_view bytes) {
  if (committed_ || (temp_.empty() && !inMemory_)) ThrowFatal(DeviceIoError, "write", target_.string());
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
  if (copy_) copy_->append(bytes);
  if (inMemory_) return;
  synced_ = false;
  if (appending_) {
    // All in one write at the end: the game's own appends never fall inside
    // it, and a writer abandoned adds nothing.
    buffer_.append(bytes);
    return;
  }
  if (bytes.size() >= DirectWriteSize) {
    Flush();
    WriteAll(bytes);
    return;
  }
  buffer_.append(bytes);
  if (buffer_.size() >= FlushSize) Flush();
}

void RecordWriter::Flush() {
  WriteAll(buffer_);
  buffer_.clear();
}

void RecordWriter::WriteAll(std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = sys::Write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = ENOSPC;  // the disk took nothing more
    if (n <= 0) Fail("write");
    done += static_cast<size_t>(n);
  }
}

void RecordWriter::Sync() {
  if (committed_ || temp_.empty()) ThrowFatal(DeviceIoError, "write", target_.string());
  if (synced_) return;
  Flush();
  if (sys::Fsync(fd_) != 0) Fail("flush to disk");
  synced_ = true;
}

void RecordWriter::Commit() {
  if (committed_ || inMemory_) return;
  if (!synced_) Sync();
  int fd = fd_;
  if (sys::Fstat(fd, &written_) != 0) Fail("flush to disk");
  fd_ = -1;
  if (sys::Close(fd) != 0) Fail("close");
  if (appending_) {
    committed_ = true;
    temp_.clear();
    return;
  }
  if (lastLook_ && !lastLook_()) {
    Abandon();
    throw RenameWithheld{};
  }
  if (sys::Rename(temp_.c_str(), target_.c_str()) != 0) Fail("rename");
  committed_ = true;
  temp_.clear();
  if (!DirectorySyncBatch::Defer(target_.parent_path(), target_)) detail::SyncDirectory(target_.parent_path(), target_);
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
  if (!temp_.empty() && !appending_) {
    sys::Unlink(temp_.c_str());
    temp_.clear();
  }
  buffer_.clear();
}

}  // namespace velk
