#pragma once
// Which other processes hold a file open: on Linux each process's open
// descriptors stand in /proc/PID/fd as links to their files, so a file is
// known by its device and inode whatever name it was opened by, and after a
// rename over it too. Another user's descriptors can be looked at only by
// root; such processes are passed over. Other systems have no scan here.
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velk {

// A file looked for: its name as the sysop knows it, and what identifies it.
struct WatchedFile {
  std::string name;
  dev_t device = 0;
  ino_t inode = 0;
};

// A process that holds one of the files open.
struct FileHolder {
  int pid = 0;
  std::string program;  // its command name, as ps shows it
  std::string file;     // the WatchedFile's name
};

// The platform's answer to "who holds these open"; empty when not known.
using HolderScan = std::function<std::vector<FileHolder>(const std::vector<WatchedFile>&)>;

// The scan of `proc` (a mounted /proc), leaving out process `self` and the
// processes that run the same program file as it (other runs of the
// editor). One holder for each process and file it holds, however many
// descriptors; ordered by the files' order, then by pid.
std::vector<FileHolder> ScanProcessesHolding(const std::vector<WatchedFile>& files,
                                             const std::filesystem::path& proc = "/proc", pid_t self = getpid());

// The platform's HolderScan: /proc, leaving out this process.
std::vector<FileHolder> ScanProcesses(const std::vector<WatchedFile>& files);

// A process holding open a file that was a file of a folder until it was
// replaced or deleted (its descriptor's link reads "DIR/NAME (deleted)").
struct ReplacedHolding {
  FileHolder holder;           // file: NAME, as the link gives it
  std::filesystem::path link;  // the descriptor's link (/proc/PID/fd/N)
  dev_t device = 0;            // what identifies the file
  ino_t inode = 0;
};

// The platform's answer to "who holds files of `dir` that no name leads to
// any more"; empty when not known.
using ReplacedScan = std::function<std::vector<ReplacedHolding>(const std::filesystem::path& dir)>;

// The scan of `proc` for the regular files of `dir` that have no name left,
// leaving out the same processes as ScanProcessesHolding; one for each
// process and file, ordered by name, then by pid.
std::vector<ReplacedHolding> ScanProcessesHoldingReplaced(const std::filesystem::path& dir,
                                                          const std::filesystem::path& proc = "/proc",
                                                          pid_t self = getpid());

// The platform's ReplacedScan: /proc, leaving out this process.
std::vector<ReplacedHolding> ScanReplaced(const std::filesystem::path& dir);

}  // namespace velk
