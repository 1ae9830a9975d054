#pragma once
// The file system edge. Every name is looked up in a directory without regard
// to letter case (an exact-case match wins), so PLAYER.DAT is read and
// rewritten as PLAYER.DAT. Failures are thrown as FatalError.
#include <filesystem>
#include <string>
#include <string_view>

namespace velk {

namespace fs = std::filesystem;

// The path of the entry whose name matches `name` without regard to case;
// `dir / name` when there is none. `name` may hold "/"-separated parts, each
// of which is matched the same way.
fs::path ResolveName(const fs::path& dir, std::string_view name);

// True when the name resolves to a regular file (directories never count;
// a symbolic link counts when it points to a regular file).
bool FileExists(const fs::path& dir, std::string_view name);

// True when anything at all stands at the name, a dangling link included. A
// file that may be missing is read when this is true, so that whatever
// stands there meets the link rule and is followed or refused, never passed
// over as if nothing were there.
bool EntryExists(const fs::path& dir, std::string_view name);

// Deletes the file; a missing one is error 53, a read-only one 75.
void DeleteFile(const fs::path& dir, std::string_view name);

// True when the file has no write permission bits or sits on a read-only
// file system: such a file counts as read-only even for root.
bool IsReadOnly(const fs::path& path);

}  // namespace velk
