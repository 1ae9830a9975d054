#include "save/earlier_replaced.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "base/fatal_error.h"
#include "catalogue/file_catalogue.h"
#include "recordfile/file_system.h"

namespace velk {

namespace {

bool AlreadyHeld(const Program& p, const std::string& name, const ReplacedHolding& r) {
  const auto held = p.replacedFiles.find(name);
  if (held == p.replacedFiles.end()) return false;
  return std::any_of(held->second.begin(), held->second.end(),
                     [&](const ReplacedFile& f) { return f.file.Device() == r.device && f.file.Inode() == r.inode; });
}

// Holds the file the node's descriptor leads to, when it is still that
// regular file and may be read; a file no one may read stays listed only.
void Hold(Program& p, const std::string& name, const ReplacedHolding& r) {
  const int fd = open(r.link.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st {};
  try {
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == r.device && st.st_ino == r.inode) {
      HeldFile file(fd, ResolveName(p.gameDir, name));
      std::string bytes = file.Bytes();
      p.replacedFiles[name].push_back({std::move(file), bytes, KnownFile{true, bytes}, {}});
    }
  } catch (const FatalError&) {
    // Past its size limit, or gone meanwhile: not one to merge.
  }
  close(fd);
}

}  // namespace

std::vector<FileHolder> HoldFilesReplacedEarlier(Program& p, const std::vector<ReplacedHolding>& found) {
  std::vector<FileHolder> holders;
  for (const ReplacedHolding& r : found) {
    holders.push_back(r.holder);
    // Only the files a save writes have their replaced versions held, under
    // the catalogue's name as the save holds its own.
    const GameFile* saved = GameFileNamed(r.holder.file);
    if (!saved || saved->SaveStep == 0) continue;
    const std::string name = saved->Name;
    // A file that still has this name is no replaced one, whatever its link
    // says.
    struct stat there {};
    if (lstat((p.gameDir / r.holder.file).c_str(), &there) == 0 && there.st_dev == r.device && there.st_ino == r.inode)
      continue;
    if (!AlreadyHeld(p, name, r)) Hold(p, name, r);
  }
  return holders;
}

}  // namespace velk
