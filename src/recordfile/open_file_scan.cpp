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

// The indices in `files` of the files this process holds open.
std::vector<size_t> HeldBy(const std::filesystem::path& process, const std::vector<WatchedFile>& files) {
  std::vector<size_t> held;
  DIR* entries = opendir((process / "fd").c_str());
  if (entries == nullptr) return held;  // gone meanwhile, or another user's
  const int fdDir = dirfd(entries);
  while (dirent* entry = readdir(entries)) {
    struct stat st;
    // The link leads to the open file itself, also when its name is gone.
    if (entry->d_name[0] == '.' || fstatat(fdDir, entry->d_name, &st, 0) != 0) continue;
    for (size_t i = 0; i < files.size(); ++i) {
      if (st.st_dev == files[i].device && st.st_ino == files[i].inode &&
          std::find(held.begin(), held.end(), i) == held.end())
        held.push_back(i);
    }
  }
  closedir(entries);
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
    const std::vector<size_t> held = HeldBy(process, files);
    if (held.empty()) continue;
    // A process whose program can no longer be looked at is exiting (its
    // descriptors go last): nothing more comes from it.
    struct stat exe {};
    if (stat((process / "exe").c_str(), &exe) != 0) continue;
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
