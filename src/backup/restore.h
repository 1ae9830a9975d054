#pragma once
// A kept run as a restore sees it: its files, whether it may be trusted, and
// one file put back. The restore command (commands/restore_command.cpp)
// lists the runs and asks.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace velk {

// The regular files of an open run folder, sorted; its manifest is not one
// of them.
std::vector<std::string> FilesOf(int run);

// "velkbak/RUN".
std::string RunPath(const std::string& run);

// "was made by OWNER, not by USER" (this run's user), names escaped.
std::string MadeBy(uid_t owner);

// Why run `name` (open as `run`) may not be put back, or "" when it may.
// Only a run folder that this user made, that no one else can write, whose
// manifest names it and lists exactly its files, is trusted: its files are
// written over the game's files.
std::string WhyNotToRestore(int run, const std::string& name);

// Puts file `name` of the open run folder `run` (named `runName`) back into
// `dir`, atomically through the writer a save uses, with the kept copy's
// owner, group and mode; links inside the run are not followed.
void PutBackFile(const std::filesystem::path& dir, int run, const std::string& runName, const std::string& name);

}  // namespace velk
