#pragma once
// -C DIR: the way to the game directory under the link rule of the data
// file names. A symbolic link at DIR, or on the way to it, is followed only
// when the running user or root owns it and it has no second name; the
// sysop running as root must not be led into another directory by a link
// the game's account made.
#include <filesystem>

namespace velk {

// Opens `dir` for fchdir, each part of the way without following anything
// but trusted links. A refused link is a FatalError 75 naming it; any other
// failure returns -1 with errno set.
int OpenGameDirectory(const std::filesystem::path& dir);

}  // namespace velk
