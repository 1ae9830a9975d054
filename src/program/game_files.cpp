#include "program/game_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>

#include "base/data_file_names.h"
#include "base/fatal_error.h"
#include "recordfile/data_file.h"
#include "recordfile/file_system.h"

namespace velk {

namespace {

// The names the reset deletes first, in its order, then the ones it keeps.
constexpr std::array<const char*, DataFileNames.size()> DataFiles = [] {
  std::array<const char*, DataFileNames.size()> names{};
  size_t n = 0;
  for (const bool kept : {false, true})
    for (const DataFileName& file : DataFileNames)
      if (file.KeptByReset == kept) names[n++] = file.Name;
  return names;
}();
constexpr size_t ResetCount = static_cast<size_t>(
    std::count_if(DataFileNames.begin(), DataFileNames.end(), [](const DataFileName& f) { return !f.KeptByReset; }));

}  // namespace

std::span<const char* const> ResetFiles() { return std::span(DataFiles).first(ResetCount); }
std::span<const char* const> GameDataFiles() { return DataFiles; }

std::vector<FileHolder> HoldersOf(const std::filesystem::path& dir, std::span<const std::string> names,
                                  const HolderScan& scan) {
  if (!scan) return {};
  std::vector<WatchedFile> files;
  // Each file is held open while the scan runs: a file that another save
  // replaces meanwhile would otherwise free its inode, and a new file
  // anywhere on the disk could take its number and pass for it.
  std::vector<int> pinned;
  // Looked up by the link rule and pinned without being opened: a FIFO or
  // a device planted there is never opened, whoever's link leads to it.
  for (const std::string& name : names) {
    DataFile file;
    try {
      file = ResolveForLooking(dir, name);
    } catch (const FatalError&) {
      continue;  // what cannot be looked up is no game file anyone holds
    }
    if (!file.exists) continue;
    const int fd = open(file.path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
      files.push_back({ResolveName(dir, name).filename().string(), st.st_dev, st.st_ino});
    pinned.push_back(fd);
  }
  std::vector<FileHolder> holders = files.empty() ? std::vector<FileHolder>{} : scan(files);
  for (int fd : pinned) close(fd);
  return holders;
}

std::vector<FileHolder> HoldersOf(const std::filesystem::path& dir, std::span<const char* const> names,
                                  const HolderScan& scan) {
  const std::vector<std::string> strings(names.begin(), names.end());
  return HoldersOf(dir, strings, scan);
}

std::vector<std::string> HolderLines(const std::vector<FileHolder>& holders) {
  std::vector<std::string> lines;
  for (size_t i = 0; i < holders.size();) {
    size_t end = i;
    std::string who;
    for (; end < holders.size() && holders[end].file == holders[i].file; ++end)
      who += (end == i ? "" : ", ") + std::to_string(holders[end].pid) + " " + holders[end].program;
    const size_t count = end - i;
    lines.push_back(std::to_string(count) + (count == 1 ? " process has " : " processes have ") + holders[i].file +
                    " open: " + who + ".");
    i = end;
  }
  return lines;
}

}  // namespace velk
