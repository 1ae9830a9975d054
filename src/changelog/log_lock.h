#pragma once
// One editor at a time reads the change log, adds to it and renames the new
// one in (or rotates it): each takes an exclusive flock(2) on the game
// directory itself for that while, so two saves at once keep both their
// records. The directory and not a lock file: the game meets no file of
// ours, and as it takes no flock it is never held up. The wait is bounded,
// since a stopped editor may hold the lock for as long as it is stopped.
#include <chrono>
#include <filesystem>

#include "backup/scoped_fd.h"

namespace velk {

// How long a save waits for another editor's log write before it gives up
// on its own records.
constexpr std::chrono::milliseconds LogLockWait{10000};

// The lock on `dir`, held until the descriptor is closed. A lock still held
// by another after `wait` is error 75, as is a directory this user may not
// open; a file system without locks is the error of its errno.
ScopedFd LockChangeLog(const std::filesystem::path& dir, std::chrono::milliseconds wait);

}  // namespace velk
