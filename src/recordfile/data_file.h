#pragma once
// The rule every data file name is opened under. The game directory is often
// writable by the BBS's own account, whose door processes write the game's
// files, while the sysop runs the editor as root: nothing planted at a data
// file name may make the editor read, create or write anything else.
//
// - A symbolic link at a data file name is followed only when it is owned by
//   the user running the editor (or by root), has no second name (a hard
//   link to a link), and leads to a regular file; every link of a chain is
//   held to the same rule. Anything else there is refused with an error
//   naming it: another user's link, a dangling link, a FIFO, a device, a
//   directory, a socket.
// - A file is opened for reading without blocking and checked on the open
//   descriptor to be the regular file that was resolved.
// - A new file (a temporary or work file) is created afresh, never opened
//   where something already stands, and is given its permissions on the
//   descriptor before any data goes in (the permission rule below).
#include <sys/stat.h>

#include <filesystem>
#include <string_view>

namespace velk {

// A data file name as the link rule resolves it.
struct DataFile {
  std::filesystem::path path;  // the file itself: the name, or where the user's links lead
  bool exists = false;         // a regular file is there
  struct stat status {};       // its status, when it exists
};

// Where a new version of `name` in `dir` goes. The old file must be a
// regular file that may be written (error 75 otherwise, also for every
// refused link); a missing one may be created unless its directory is
// missing (76).
DataFile ResolveForWriting(const std::filesystem::path& dir, std::string_view name);

// The regular file `name` in `dir` leads to under the link rule, looked up
// without opening anything; exists is false when there is none there, or
// when the link rule refuses what is there.
DataFile ResolveForLooking(const std::filesystem::path& dir, std::string_view name);

// Opens `path` (a name in the game directory, as ResolveName gives it) for
// reading. No regular file there (missing, a dangling link, a FIFO, a
// device, a directory) is error 53; another user's link 75; a missing
// directory 76.
int OpenForReading(const std::filesystem::path& path);

// Creates `path` for writing with O_EXCL and O_NOFOLLOW, readable by its
// owner only; -1 with errno set when anything is already there.
int CreateExclusive(const std::filesystem::path& path);

// Creates the work file `path` afresh: whatever stands at the name is
// removed first, never opened or written through. Errors name the path.
int CreateWorkFile(const std::filesystem::path& path);

// The one permission rule of every file the editor writes. A file that
// replaces `replaced` takes its permission bits (read, write, execute for
// owner, group and others; set-id and sticky bits are not copied) and, where
// the system allows it, its owner and group. A file that replaces nothing
// takes, where the system allows it, the owner and group of the directory
// it is made in (the directory of `forFile`) and the mode NewFileMode gives
// for that directory, whatever the umask: so whichever user runs the
// editor, the account that owns the game directory can read and write every
// file left there. `replaced` is always the file the link rule resolved,
// never whatever stood at the new file's own name. Applied to the open
// descriptor `fd` of the new file before any data is written to it; errors
// name `forFile`.
void ApplyPermissionRule(int fd, const DataFile& replaced, const std::filesystem::path& forFile);

// The mode of a new file in a directory of mode `directoryMode`: the
// directory's read and write bits for owner, group and others (0755 gives
// 0644, 0775 gives 0664, 0700 gives 0600), and always read and write for
// the owner.
mode_t NewFileMode(mode_t directoryMode);

}  // namespace velk
