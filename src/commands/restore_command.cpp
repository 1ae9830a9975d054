// restore: the kept runs listed, or one run's files put back, asked first
// (backup/restore.h has what a run is and how a file goes back).
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <istream>
#include <ostream>
#include <vector>

#include "backup/backup_run.h"
#include "backup/restore.h"
#include "backup/scoped_fd.h"
#include "changelog/change_log.h"
#include "commands/commands.h"
#include "console/terminal_text.h"
#include "program/game_files.h"

namespace velk {

namespace {

bool Confirmed(const std::string& run, const std::vector<std::string>& files, std::istream& in, std::ostream& err) {
  err << "Run " << run << " holds:";
  for (const std::string& name : files) err << ' ' << EscapedForTerminal(name);
  err << "\nPut these files back in place of the current ones? (y/N) " << std::flush;
  std::string answer;
  std::getline(in, answer);
  return !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y');
}

}  // namespace

int ListBackupRuns(const std::filesystem::path& dir, std::ostream& out, std::ostream& err) {
  ScopedFd backups(OpenBackupFolder(dir));
  std::vector<std::string> runs;
  if (backups.ok()) runs = RunNames(backups.get());
  if (runs.empty()) err << "velkedit: no backups are kept here\n";
  for (const std::string& name : runs) {
    ScopedFd run(OpenRunFolderOf(backups.get(), name));
    out << name;
    // Anyone who can write the game directory may have made velkbak and
    // named files in it: the names are escaped like every outside text.
    if (run.ok())
      for (const std::string& file : FilesOf(run.get())) out << ' ' << EscapedForTerminal(file);
    // Another user's run is closed to this one: whose it is, at least.
    struct stat st {};
    if (fstatat(backups.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_uid != geteuid())
      out << " (" << EscapedForTerminal(UserName(st.st_uid)) << "'s)";
    out << '\n';
  }
  return 0;
}

int RestoreBackupRun(const std::filesystem::path& dir, const std::string& run, bool yes, std::istream& in,
                     std::ostream& out, std::ostream& err, BackupRun& keep, const Platform& platform, bool force) {
  ScopedFd backups(OpenBackupFolder(dir));
  ScopedFd folder(IsRunName(run) && backups.ok() ? OpenRunFolderOf(backups.get(), run) : -1);
  struct stat st {};
  // Another user's run is closed to this one: whose it is, at least.
  if (!folder.ok() && errno == EACCES && IsRunName(run) &&
      fstatat(backups.get(), run.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_uid != geteuid()) {
    err << "velkedit: " << RunPath(run) << ' ' << MadeBy(st.st_uid) << "; nothing restored\n";
    return 1;
  }
  if (!folder.ok()) {
    err << "velkedit: no run " << EscapedForTerminal(run) << " is kept here (velkedit restore lists them)\n";
    return 1;
  }
  // Locked as its maker locks it: no deletion of old runs (this restore's
  // own keeping included) takes it away while its files are put back.
  if (flock(folder.get(), LOCK_EX | LOCK_NB) != 0) {
    err << "velkedit: " << RunPath(run) << " is still being made by another editor; nothing restored\n";
    return 1;
  }
  if (const std::string why = WhyNotToRestore(folder.get(), run); !why.empty()) {
    err << "velkedit: " << RunPath(run) << ' ' << why << "; nothing restored\n";
    return 1;
  }
  const std::vector<std::string> files = FilesOf(folder.get());
  if (files.empty()) {
    err << "velkedit: run " << run << " holds no files\n";
    return 1;
  }
  // A node in the game holding a file open goes on with the old one.
  const std::vector<std::string> held = HolderLines(HoldersOf(dir, files, platform.holders));
  for (const std::string& line : held) err << "velkedit: " << EscapedForTerminal(line) << '\n';
  if (yes && !force && !held.empty()) {
    err << "velkedit: the game is running; nothing restored (--force restores all the same)\n";
    return 1;
  }
  if (!held.empty() && !yes) err << "velkedit: their writes after the restore would go to the old files.\n";
  if (!yes && !Confirmed(run, files, in, err)) {
    err << "Nothing restored.\n";
    return 1;
  }
  ChangeLog log("restore");
  for (const std::string& name : files) {
    keep.Keep(dir, name);
    log.Around(dir, name, [&] { PutBackFile(dir, folder.get(), run, name); });
    out << "restored " << EscapedForTerminal(name) << '\n';
  }
  if (!keep.FolderName().empty())
    out << "The files replaced are kept in " << BackupFolderName << '/' << keep.FolderName() << ".\n";
  if (std::optional<std::string> problem = log.Write(dir, platform)) err << "velkedit restore: " << *problem << '\n';
  return 0;
}

}  // namespace velk
