#pragma once
// The game's data files (base/data_file_names.h) as the reset and the holder
// scan take them, and who else holds them open: the nodes in the game, whose
// writes after a save replaces a file go to the old one.
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "recordfile/open_file_scan.h"

namespace velk {

// The game's running state, deleted by the complete reset, in its order.
std::span<const char* const> ResetFiles();
// Those and the files a reset keeps: the monster names, the BBS's settings.
std::span<const char* const> GameDataFiles();

// The processes `scan` finds holding any of `names` in `dir` open (found
// whatever the case of the name, links followed as a reader follows them);
// none without a scan, or for names with no file.
std::vector<FileHolder> HoldersOf(const std::filesystem::path& dir, std::span<const std::string> names,
                                  const HolderScan& scan);
std::vector<FileHolder> HoldersOf(const std::filesystem::path& dir, std::span<const char* const> names,
                                  const HolderScan& scan);

// One line for each file held: "2 processes have player.dat open: 4711
// dosbox, 4712 dosbox." (in the holders' order of files).
std::vector<std::string> HolderLines(const std::vector<FileHolder>& holders);

}  // namespace velk
