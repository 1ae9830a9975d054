/*
 * Wraps each system call so that it first passes through Fails, which reports it to the observer,
 * counts it and decides whether the armed plan makes it fail. A wrapper told to fail returns -1
 * with errno set, just as the real call would, so callers need no special path. The plan,
 * counters, read limit and observer are plain globals without a lock.
 */
#include "recordfile/syscalls.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdio>

namespace velk::sys {

namespace {

// Count stands last in the enum, so its value is the number of real kinds and sizes the counter
// array.
constexpr int CallKinds = static_cast<int>(Call::Count);
FaultPlan plan;
bool armed = false;
long made[CallKinds] = {};
size_t readLimit = 0;
CallObserver observer = nullptr;

// Counts the call and tells whether the armed plan fails it (errno set).
bool Fails(Call call, int fd = -1) {
  if (observer) observer(call, fd);
  // Counted even when nothing is armed, so CallsMade works without a plan.
  long n = ++made[static_cast<int>(call)];
  if (!armed || plan.call != call) return false;
  // With nth 3, once fails call 3 alone; otherwise calls 3, 4, 5 and so on fail.
  if (plan.once ? n != plan.nth : n < plan.nth) return false;
  if (plan.signal != 0) raise(plan.signal);
  if (plan.err == 0) return false;  // only the signal: the call goes ahead
  errno = plan.err;
  return true;
}

}  // namespace

int Open(const char* path, int flags, mode_t mode) {
  if (Fails(Call::Open)) return -1;
  int fd;
  // Retries after a signal without counting again; an EINTR from the plan has already returned
  // above and is not retried.
  do fd = ::open(path, flags | O_CLOEXEC, mode);
  while (fd < 0 && errno == EINTR);
  return fd;
}

ssize_t Read(int fd, void* buf, size_t n) {
  if (Fails(Call::Read)) return -1;
  // With a limit of 10, a request for 4096 bytes asks for 10 and one for 6 is unchanged.
  return ::read(fd, buf, readLimit != 0 && n > readLimit ? readLimit : n);
}

ssize_t Write(int fd, const void* buf, size_t n) {
  if (Fails(Call::Write)) return -1;
  return ::write(fd, buf, n);
}

int Fsync(int fd) {
  if (Fails(Call::Fsync, fd)) return -1;
  return ::fsync(fd);
}

int Close(int fd) {
  // A failed close still releases the descriptor, as on Linux.
  if (Fails(Call::Close)) {
    // The real close may overwrite errno, so the planned error is saved and put back.
    int err = errno;
    ::close(fd);
    errno = err;
    return -1;
  }
  return ::close(fd);
}

int Rename(const char* from, const char* to) {
  if (Fails(Call::Rename)) return -1;
  return ::rename(from, to);
}

int Unlink(const char* path) {
  if (Fails(Call::Unlink)) return -1;
  return ::unlink(path);
}

int Stat(const char* path, struct stat* st) {
  if (Fails(Call::Stat)) return -1;
  return ::stat(path, st);
}

int Lstat(const char* path, struct stat* st) {
  if (Fails(Call::Lstat)) return -1;
  return ::lstat(path, st);
}

int Fstat(int fd, struct stat* st) {
  if (Fails(Call::Fstat)) return -1;
  return ::fstat(fd, st);
}

ssize_t Readlink(const char* path, char* buf, size_t size) {
  if (Fails(Call::Readlink)) return -1;
  return ::readlink(path, buf, size);
}

int Access(const char* path, int how) {
  if (Fails(Call::Access)) return -1;
  return ::access(path, how);
}

int Statvfs(const char* path, struct statvfs* vfs) {
  if (Fails(Call::Statvfs)) return -1;
  return ::statvfs(path, vfs);
}

int Fchmod(int fd, mode_t mode) {
  if (Fails(Call::Fchmod)) return -1;
  return ::fchmod(fd, mode);
}

int Fchown(int fd, uid_t owner, gid_t group) {
  if (Fails(Call::Fchown)) return -1;
  return ::fchown(fd, owner, group);
}

void ArmFault(const FaultPlan& p) {
  plan = p;
  armed = true;
  for (long& n : made) n = 0;
}

void ObserveCalls(CallObserver o) { observer = o; }

void LimitReads(size_t bytes) { readLimit = bytes; }

void DisarmFaults() {
  armed = false;
  readLimit = 0;
  plan = FaultPlan{};
  for (long& n : made) n = 0;
}

long CallsMade(Call call) {
  // Count would index one past the end of the array.
  if (call == Call::Count) return 0;
  return made[static_cast<int>(call)];
}

}  // namespace velk::sys
