#include "recordfile/open_file_scan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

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

enum class Listing { Unreadable, Empty, Listed };

// Adds to `held` the indices in `files` of the files open in the
// descriptor folder `fdPath` (a process's or one of its threads'). A folder
// that cannot be read is gone meanwhile, or another user's.
Listing AddHeld(const std::filesystem::path& fdPath, const std::vector<WatchedFile>& files, std::vector<size_t>& held) {
  DIR* entries = opendir(fdPath.c_str());
  if (entries == nullptr) return Listing::Unreadable;
  const int fdDir = dirfd(entries);
  bool listed = false;
  char target[16];
  while (dirent* entry = readdir(entries)) {
    if (entry->d_name[0] == '.') continue;
    listed = true;
    // Only a link to a path can be a file of the game's: pipes, sockets
    // and the like read "pipe:[...]", and are not looked at any further.
    if (readlinkat(fdDir, entry->d_name, target, sizeof target) < 1 || target[0] != '/') continue;
    struct stat st;
    // The link leads to the open file itself, also when its name is gone;
    // its status is taken through it, nothing is opened.
    if (fstatat(fdDir, entry->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
    for (size_t i = 0; i < files.size(); ++i) {
      if (st.st_dev == files[i].device && st.st_ino == files[i].inode &&
          std::find(held.begin(), held.end(), i) == held.end())
        held.push_back(i);
    }
  }
  closedir(entries);
  return listed ? Listing::Listed : Listing::Empty;
}

// The indices in `files` of the files this process holds open, and the
// folder of the task they were found through. A process whose main thread
// has ended lists no descriptors of its own: its other threads' are read.
std::vector<size_t> HeldBy(const std::filesystem::path& process, const std::vector<WatchedFile>& files,
                           std::filesystem::path& task) {
  std::vector<size_t> held;
  task = process;
  if (AddHeld(process / "fd", files, held) != Listing::Empty) return held;
  DIR* tasks = opendir((process / "task").c_str());
  if (tasks == nullptr) return held;
  while (dirent* entry = readdir(tasks)) {
    if (PidOf(entry->d_name) == 0) continue;
    const std::filesystem::path thread = process / "task" / entry->d_name;
    const size_t before = held.size();
    AddHeld(thread / "fd", files, held);
    if (held.size() > before && task == process) task = thread;
  }
  closedir(tasks);
  return held;
}

}  // namespace

std::vector<FileHolder> ScanProcessesHolding(const std::vector<WatchedFile>& files, const std::filesystem::path& proc,
                                             pid_t self) {
  struct Found {
    size_t file;
    FileHolder holder;
  };
  std::vector<Found> found;
  DIR* processes = files.empty() ? nullptr : opendir(proc.c_str());
  if (processes == nullptr) return {};
  // Another run of this program holds a data file only to read it: it
  // writes by renaming a new file in, so none of its writes can be lost.
  struct stat ownProgram {};
  const bool knowOwn = stat((proc / std::to_string(self) / "exe").c_str(), &ownProgram) == 0;
  while (dirent* entry = readdir(processes)) {
    const int pid = PidOf(entry->d_name);
    if (pid == 0 || pid == self) continue;
    const std::filesystem::path process = proc / entry->d_name;
    std::filesystem::path task;
    const std::vector<size_t> held = HeldBy(process, files, task);
    if (held.empty()) continue;
    // A process whose program can no longer be looked at is exiting (its
    // descriptors go last): nothing more comes from it. The program is
    // looked at through the thread that holds the file.
    struct stat exe {};
    if (stat((task / "exe").c_str(), &exe) != 0) continue;
    if (knowOwn && exe.st_dev == ownProgram.st_dev && exe.st_ino == ownProgram.st_ino) continue;
    const std::string program = CommandName(process);
    for (size_t i : held) found.push_back({i, {pid, program, files[i].name}});
  }
  closedir(processes);
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    return a.file != b.file ? a.file < b.file : a.holder.pid < b.holder.pid;
  });
  std::vector<FileHolder> holders;
  for (Found& f : found) holders.push_back(std::move(f.holder));
  return holders;
}

std::vector<FileHolder> ScanProcesses(const std::vector<WatchedFile>& files) { return ScanProcessesHolding(files); }

}  // namespace velk
