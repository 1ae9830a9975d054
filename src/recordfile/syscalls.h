#pragma once
// Every system call that touches a data file goes through here (opening,
// reading, writing, syncing, closing, renaming, removing, and the status and
// permission calls), so tests can fail the Nth call of a kind (or every call
// from N on) with a chosen errno. The backup folder's own entries (its run
// folders, and the links and copies made in them) are made, listed and
// removed directly; the bytes copied into them and out of them again go
// through here.
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>

namespace velk::sys {

enum class Call {
  Open,
  Read,
  Write,
  Fsync,
  Close,
  Rename,
  Unlink,
  Stat,
  Lstat,
  Fstat,
  Readlink,
  Access,
  Statvfs,
  Fchmod,
  Fchown,
  Count
};

int Open(const char* path, int flags, mode_t mode = 0);
ssize_t Read(int fd, void* buf, size_t n);
ssize_t Write(int fd, const void* buf, size_t n);
int Fsync(int fd);
int Close(int fd);
int Rename(const char* from, const char* to);
int Unlink(const char* path);
int Stat(const char* path, struct stat* st);
int Lstat(const char* path, struct stat* st);
int Fstat(int fd, struct stat* st);
ssize_t Readlink(const char* path, char* buf, size_t size);
int Access(const char* path, int how);
int Statvfs(const char* path, struct statvfs* vfs);
int Fchmod(int fd, mode_t mode);
int Fchown(int fd, uid_t owner, gid_t group);

// Test seam: from the `nth` call (1-based) of `call` on, fail with `err`;
// once only when `once` is true. Counting starts at the time of arming.
// A non-zero `signal` is raised at that call first, so a test can kill a
// child process at any point of a save (SIGKILL) and inspect the files, or
// act between two calls from a handler; with `err` 0 the call then goes
// ahead.
struct FaultPlan {
  Call call = Call::Count;
  long nth = 0;
  int err = 0;
  bool once = true;
  int signal = 0;
};
void ArmFault(const FaultPlan& plan);
// Test seam: every read returns at most `bytes` bytes (0: no limit), as a
// pipe or a slow disk may, so block boundaries fall wherever a test wants.
void LimitReads(size_t bytes);
// Test seam: `observer` (null: none) is called before every call, with its
// kind and, for Fsync, the descriptor (-1 for the others), so a test can
// follow what is on the disk at each point of a save. It stays until it is
// replaced; DisarmFaults leaves it.
using CallObserver = void (*)(Call call, int fd);
void ObserveCalls(CallObserver observer);
// Disarms the fault plan and lifts the read limit.
void DisarmFaults();
// How many calls of `call` were made since the last ArmFault/DisarmFaults.
long CallsMade(Call call);

}  // namespace velk::sys
