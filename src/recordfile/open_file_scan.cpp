#include "recordfile/open_file_scan.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string_view>

namespace velk {

namespace {

// A process directory's name is its pid; anything else in /proc is not one.
int PidOf(const char* name) {
  char* end = nullptr;
  const long pid = std::strtol(name, &end, 10);
  return *name != '\0' && *end == '\0' && pid > 0 ? static_cast<int>(pid) : 0;
}

std::string CommandName(const std::filesystem::path& process) {
  std::ifstream comm(process / "comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

// An open regular file of a process: the name of its descriptor's link in
// the descriptor folder `folder` (open as `fdDir`), and the file's status.
struct OpenLink {
  const std::filesystem::path& folder;
  int fdDir;
  const char* name;
  const struct stat& status;
};
// True when the descriptor is one looked for.
using LinkMatch = std::function<bool(const OpenLink&)>;

enum class Listing { Unreadable, Empty, Listed };

// Calls `match` for each descriptor in the folder `fdPath` (a process's or
// one of its threads') that is open on a regular file; `matched` tells
// whether one matched. A folder that cannot be read is gone meanwhile, or
// another user's.
Listing EachLink(const std::filesystem::path& fdPath, const LinkMatch& match, bool& matched) {
  DIR* entries = opendir(fdPath.c_str());
  if (entries == nullptr) return Listing::Unreadable;
  const int fdDir = dirfd(entries);
  bool listed = false;
  while (dirent* entry = readdir(entries)) {
    if (entry->d_name[0] == '.') continue;
    listed = true;
    struct stat st;
    // The link leads to the open file itself, also when its name is gone;
    // its status is taken through it, nothing is opened. Pipes, sockets
    // and the like are passed over.
    if (fstatat(fdDir, entry->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
    if (match({fdPath, fdDir, entry->d_name, st})) matched = true;
  }
  closedir(entries);
  return listed ? Listing::Listed : Listing::Empty;
}

// Calls `match` for each descriptor of the process; returns the folder of
// the task a match was found through, none without a match. A process whose
// main thread has ended lists no descriptors of its own: its other
// threads' are read.
std::optional<std::filesystem::path> MatchProcess(const std::filesystem::path& process, const LinkMatch& match) {
  bool matched = false;
  if (EachLink(process / "fd", match, matched) != Listing::Empty)
    return matched ? std::optional(process) : std::nullopt;
  // The task folder's link count is 2 and one for each thread the process
  // counts (an ended main thread among them while others run): a process of
  // one thread (a kernel thread, say) has no other list to read.
  struct stat taskFolder {};
  if (stat((process / "task").c_str(), &taskFolder) != 0 || taskFolder.st_nlink <= 3) return std::nullopt;
  DIR* tasks = opendir((process / "task").c_str());
  if (tasks == nullptr) return std::nullopt;
  std::optional<std::filesystem::path> found;
  const std::string leader = process.filename().string();
  while (dirent* entry = readdir(tasks)) {
    // The main thread's list is the one just read.
    if (PidOf(entry->d_name) == 0 || entry->d_name == leader) continue;
    const std::filesystem::path thread = process / "task" / entry->d_name;
    bool here = false;
    EachLink(thread / "fd", match, here);
    if (here && !found) found = thread;
  }
  closedir(tasks);
  return found;
}

// Calls `match` for the descriptors of every process in `proc` but `self`,
// and `found` (with its pid, command name and the link folder it is read
// through) for each that matched and does not run the same program file as
// `self`. Another run of this program holds a data file only to read it:
// it writes by renaming a new file in, so none of its writes can be lost.
void EachOtherProcess(const std::filesystem::path& proc, pid_t self, const std::function<LinkMatch(int pid)>& matcher,
                      const std::function<void(int pid, const std::string& program)>& found) {
  DIR* processes = opendir(proc.c_str());
  if (processes == nullptr) return;
  struct stat ownProgram {};
  const bool knowOwn = stat((proc / std::to_string(self) / "exe").c_str(), &ownProgram) == 0;
  while (dirent* entry = readdir(processes)) {
    const int pid = PidOf(entry->d_name);
    if (pid == 0 || pid == self) continue;
    const std::filesystem::path process = proc / entry->d_name;
    const std::optional<std::filesystem::path> task = MatchProcess(process, matcher(pid));
    if (!task) continue;
    // A process whose program can no longer be looked at is exiting (its
    // descriptors go last): nothing more comes from it. The program is
    // looked at through the thread that holds the file.
    struct stat exe {};
    if (stat((*task / "exe").c_str(), &exe) != 0) continue;
    if (knowOwn && exe.st_dev == ownProgram.st_dev && exe.st_ino == ownProgram.st_ino) continue;
    found(pid, CommandName(process));
  }
  closedir(processes);
}

}  // namespace

std::vector<FileHolder> ScanProcessesHolding(const std::vector<WatchedFile>& files, const std::filesystem::path& proc,
                                             pid_t self) {
  struct Found {
    size_t file;
    FileHolder holder;
  };
  std::vector<Found> found;
  if (files.empty()) return {};
  std::vector<size_t> held;
  const auto matcher = [&](int) -> LinkMatch {
    held.clear();
    return [&](const OpenLink& link) {
      const struct stat& st = link.status;
      bool any = false;
      for (size_t i = 0; i < files.size(); ++i) {
        if (st.st_dev != files[i].device || st.st_ino != files[i].inode) continue;
        any = true;
        if (std::find(held.begin(), held.end(), i) == held.end()) held.push_back(i);
      }
      return any;
    };
  };
  EachOtherProcess(proc, self, matcher, [&](int pid, const std::string& program) {
    for (size_t i : held) found.push_back({i, {pid, program, files[i].name}});
  });
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    return a.file != b.file ? a.file < b.file : a.holder.pid < b.holder.pid;
  });
  std::vector<FileHolder> holders;
  for (Found& f : found) holders.push_back(std::move(f.holder));
  return holders;
}

std::vector<FileHolder> ScanProcesses(const std::vector<WatchedFile>& files) { return ScanProcessesHolding(files); }

std::vector<ReplacedHolding> ScanProcessesHoldingReplaced(const std::filesystem::path& dir,
                                                          const std::filesystem::path& proc, pid_t self) {
  constexpr std::string_view Deleted = " (deleted)";
  std::error_code error;
  const std::string folder = std::filesystem::weakly_canonical(dir, error).string() + "/";
  struct stat folderStatus {};
  if (stat(folder.c_str(), &folderStatus) != 0) return {};
  std::vector<ReplacedHolding> found, ofProcess;
  char target[PATH_MAX];
  const auto matcher = [&](int pid) -> LinkMatch {
    ofProcess.clear();
    return [&, pid](const OpenLink& link) {
      const struct stat& st = link.status;
      // Only a file on the folder's file system can have been one of its
      // files: only its link is read.
      if (st.st_dev != folderStatus.st_dev) return false;
      const ssize_t n = readlinkat(link.fdDir, link.name, target, sizeof target);
      const std::string_view t(target, n > 0 ? static_cast<size_t>(n) : 0);
      if (t.size() <= folder.size() + Deleted.size() || t.substr(0, folder.size()) != folder ||
          t.substr(t.size() - Deleted.size()) != Deleted)
        return false;
      const std::string_view name = t.substr(folder.size(), t.size() - folder.size() - Deleted.size());
      if (name.find('/') != std::string_view::npos) return false;
      for (const ReplacedHolding& r : ofProcess)
        if (r.device == st.st_dev && r.inode == st.st_ino) return true;
      ofProcess.push_back({{pid, "", std::string(name)}, link.folder / link.name, st.st_dev, st.st_ino});
      return true;
    };
  };
  EachOtherProcess(proc, self, matcher, [&](int, const std::string& program) {
    for (ReplacedHolding& r : ofProcess) {
      r.holder.program = program;
      found.push_back(std::move(r));
    }
  });
  std::sort(found.begin(), found.end(), [](const ReplacedHolding& a, const ReplacedHolding& b) {
    return a.holder.file != b.holder.file ? a.holder.file < b.holder.file : a.holder.pid < b.holder.pid;
  });
  return found;
}

std::vector<ReplacedHolding> ScanReplaced(const std::filesystem::path& dir) {
  return ScanProcessesHoldingReplaced(dir);
}

}  // namespace velk
