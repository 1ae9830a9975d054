#include "reset/complete_reset.h"

#include <sys/stat.h>

#include <optional>
#include <string_view>

#include "backup/backup_run.h"
#include "base/data_file_names.h"
#include "changelog/change_log.h"
#include "program/exits.h"
#include "program/game_files.h"
#include "recordfile/file_system.h"
#include "recordfile/syscalls.h"
#include "roster/player_file.h"
#include "save/setback.h"

namespace velk {

namespace {

std::optional<struct stat> StatusOf(const Program& p, const char* name) {
  struct stat st {};
  if (sys::Stat(ResolveName(p.gameDir, name).c_str(), &st) != 0) return std::nullopt;
  return st;
}

// What stands at `name` that the reset does not delete, or null.
const char* LeftStanding(const Program& p, const char* name) {
  if (!EntryExists(p.gameDir, name)) return nullptr;
  struct stat st {};
  if (lstat(ResolveName(p.gameDir, name).c_str(), &st) != 0) return nullptr;
  if (S_ISDIR(st.st_mode)) return "a directory";
  if (S_ISFIFO(st.st_mode)) return "a FIFO";
  if (S_ISLNK(st.st_mode)) return "a link the editor does not follow";
  if (S_ISSOCK(st.st_mode)) return "a socket";
  return "a device";
}

// A reset that stops part of the way has deleted files: it says so.
constexpr std::string_view AfterFailedReset =
    "Nothing is lost: the reset stopped there; what it deleted is kept in velkbak.";

}  // namespace

std::optional<std::string> DeleteGameState(
    Program& p, const std::function<void(const char* name, int deleted, const char* left)>& done) {
  ChangeLog log("reset");
  std::optional<struct stat> playerFile;
  try {
    for (const char* name : ResetFiles()) {
      // Directories and other non-regular entries do not count as the file
      // and stay. Every spelling of the name goes (PLAYER.DAT beside
      // player.dat would otherwise be loaded as the new roster). A file that
      // cannot be deleted stops the reset right here. Each is kept first.
      int deleted = 0;
      for (; FileExists(p.gameDir, name); ++deleted) {
        KeepBackup(p, name);
        if (name == std::string_view(PlayerFileName) && !playerFile) playerFile = StatusOf(p, name);
        log.Around(p.gameDir, name, [&] { DeleteFile(p.gameDir, name); });
      }
      done(name, deleted, LeftStanding(p, name));
    }
    // The loop above left no player.dat that counts as one. The new one is
    // the old one's: the game's account must still be able to write it.
    log.Around(p.gameDir, PlayerFileName, [&] { CreateEmptyPlayerFile(p, playerFile ? &*playerFile : nullptr); });
  } catch (...) {
    // The files deleted before the failure are gone: logged all the same.
    log.Write(p.gameDir, p.platform);
    throw;
  }
  return log.Write(p.gameDir, p.platform);
}

void RunCompleteReset(Program& p) {
  Console& c = p.console;
  c.NewLine();
  c.SetColor(28);
  c.PrintText("WARNING: This will erase all players and reset the game.");
  c.NewLine();
  c.SetColor(14);
  c.PrintText("Continue? (y/N)");
  c.NewLine();
  if (c.WaitKey() == "Y") {
    c.ClearScreen();
    c.SetColor(13);
    c.PrintText("Resetting VELK");
    // One that stops part of the way is reported, and the sysop is back at
    // the menu with the session as it was.
    std::optional<std::string> logProblem;
    if (!RunOrReport(
            p, [&] { logProblem = DeleteGameState(p, [&c](const char*, int, const char*) { c.PrintText("."); }); },
            AfterFailedReset)) {
      return;
    }
    c.SetColor(14);
    c.PrintText("Reset finished!");
    c.NewLine();
    if (logProblem) {
      c.SetColor(12);
      c.PrintText(*logProblem);
      c.NewLine();
    }
    c.SetColor(7);
    c.PrintText("Press any key to continue...");
    c.NewLine();
    c.WaitKey();
  }
  // Declined or done, the program starts over on what is on disk now.
  throw RestartRequest{};
}

}  // namespace velk
