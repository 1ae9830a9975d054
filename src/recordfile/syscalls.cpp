#include "recordfile/syscalls.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace velk::sys {

namespace {

constexpr int CallKinds = static_cast<int>(Call::Count);
FaultPlan plan;
bool armed = false;
long made[CallKinds] = {};

// Counts the call and tells whether the armed plan fails it (errno set).
bool Fails(Call call) {
  long n = ++made[static_cast<int>(call)];
  if (!armed || plan.call != call) return false;
  if (plan.once ? n != plan.nth : n < plan.nth) return false;
  if (plan.signal != 0) raise(plan.signal);
  errno = plan.err;
  return true;
}

}  // namespace

int Open(const char* path, int flags, mode_t mode) {
  if (Fails(Call::Open)) return -1;
  int fd;
  do fd = ::open(path, flags | O_CLOEXEC, mode);
  while (fd < 0 && errno == EINTR);
  return fd;
}

ssize_t Read(int fd, void* buf, size_t n) {
  if (Fails(Call::Read)) return -1;
  return ::read(fd, buf, n);
}

ssize_t Write(int fd, const void* buf, size_t n) {
  if (Fails(Call::Write)) return -1;
  return ::write(fd, buf, n);
}

int Fsync(int fd) {
  if (Fails(Call::Fsync)) return -1;
  return ::fsync(fd);
}

int Close(int fd) {
  // A failed close still releases the descriptor, as on Linux.
  if (Fails(Call::Close)) {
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

void ArmFault(const FaultPlan& p) {
  plan = p;
  armed = true;
  for (long& n : made) n = 0;
}

void DisarmFaults() {
  armed = false;
  plan = FaultPlan{};
  for (long& n : made) n = 0;
}

long CallsMade(Call call) {
  if (call == Call::Count) return 0;
  return made[static_cast<int>(call)];
}

}  // namespace velk::sys
