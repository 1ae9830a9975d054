#pragma once
// What a data file looked like when the editor read it, so a save can tell
// whether another program (the game, on another node) changed it since.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace velk {

struct FileStamp {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  int64_t size = 0;
  int64_t modifiedNs = 0;
  bool operator==(const FileStamp&) const = default;
};

// The stamp of `name` in `dir` (found without regard to case); an absent
// file gives a stamp with exists false.
FileStamp StampOf(const std::filesystem::path& dir, std::string_view name);

}  // namespace velk
