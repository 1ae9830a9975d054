#pragma once
// The previous versions of the game's files. Before a save replaces a data
// file, before the purge replaces messages.dat and before the complete reset
// deletes the game's files, the file as it is is kept in a folder of this
// run inside the game directory: velkbak/YYYYMMDD-HHMMSS/. A clone where
// the file system offers one (no blocks copied), a copy otherwise; never a
// hard link, since a node holding the file open writes on into it after the
// save, and a run must stay the file as it was.
//
// velkbak is shared by every account that runs the editor there: it is made
// with the game directory's owner, group and mode, and one an earlier editor
// left otherwise (root's and closed) is handed over to that form by the next
// run of root or of its owner. Each run folder belongs to the user who made
// it, is closed to others, and holds a manifest (manifest.h) rewritten
// after each file kept. A run is locked while its editor lives;
// the newest KeptRuns of the user's own complete runs stay, older ones are
// deleted. Everything a rename or deletion relies on is on the disk first.
#include <sys/types.h>

#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "backup/manifest.h"
#include "backup/scoped_fd.h"

namespace velk {

struct Program;

// Eight characters and no extension: a name DOS shows as it is, that no file
// of the game has (they all carry an extension) and that no wildcard delete
// of files reaches.
constexpr const char* BackupFolderName = "velkbak";
constexpr size_t KeptRuns = 10;

class BackupRun {
 public:
  // `stamp` names the run's folder: its start as "YYYYMMDD-HHMMSS";
  // `started` is the same moment as the manifest records it.
  explicit BackupRun(std::string stamp, std::time_t started = std::time(nullptr))
      : stamp_(std::move(stamp)), started_(started) {}
  // Unlocks the run, then deletes the user's runs beyond the newest
  // KeptRuns (best effort: nothing it meets is an error).
  ~BackupRun();
  BackupRun(const BackupRun&) = delete;
  BackupRun& operator=(const BackupRun&) = delete;

  // Keeps `name` of `dir` (found without regard to case) as it is now. The
  // first version a run meets is the one kept, so a run's folder holds the
  // files as they were before the run changed them. A missing file, or one
  // that is not a regular file, is nothing to keep. The folder is made at
  // the first file kept. On return the kept file and the manifest listing
  // it are on the disk.
  void Keep(const std::filesystem::path& dir, std::string_view name);

  // Keeps what the open file `fd`, which was `name` of `dir` until it was
  // replaced, holds now, and returns where it is kept ("velkbak/RUN/NAME"):
  // in this run's folder when nothing of that name is there yet, in a
  // further run folder of its own otherwise, so the version kept before the
  // save stays as it was. Listed in its run's manifest, like every file kept.
  // The same open file kept again replaces the copy of its earlier state.
  std::string KeepOpenFile(const std::filesystem::path& dir, std::string_view name, int fd);

  // The run folder's name; empty until something was kept.
  const std::string& FolderName() const { return folder_; }

 private:
  int OpenRunFolder(const std::filesystem::path& dir);
  // Lists `onDisk`, just put into the open run folder, in the manifest.
  void Record(int run, const std::string& onDisk);
  void MakeRunFolder(int backups, const std::filesystem::path& dir);

  std::string stamp_;
  std::time_t started_;
  std::string folder_;
  std::filesystem::path dir_;  // the game directory of the run folder
  ScopedFd run_;               // the run folder, locked while this run lives
  std::vector<ManifestFile> files_;
  std::set<std::string> kept_;  // names as found on disk
  // The open files kept, by the name kept under: device and inode.
  std::map<std::string, std::pair<dev_t, ino_t>> openKept_;
  std::unique_ptr<BackupRun> further_;  // for a second version of a name
};

// Keeps `name` in the Program's backup run, when it has one.
void KeepBackup(Program& p, std::string_view name);

// True for a run folder's name: "YYYYMMDD-HHMMSS", maybe with "-N" after it
// when two runs started in the same second.
bool IsRunName(std::string_view name);

// The run folders in the open backup folder, oldest first.
std::vector<std::string> RunNames(int backupFolder);

// Opens the backup folder of `dir` (never through a symbolic link); -1 when
// there is none.
int OpenBackupFolder(const std::filesystem::path& dir);

// Opens run folder `name` of the open backup folder, never through a link;
// -1 when there is none.
int OpenRunFolderOf(int backupFolder, const std::string& name);

}  // namespace velk
