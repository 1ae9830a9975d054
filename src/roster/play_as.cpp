#include "roster/play_as.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/fatal_error.h"
#include "door/drop_files.h"
#include "program/exits.h"
#include "recordfile/file_system.h"
#include "save/save.h"
#include "save/setback.h"

namespace velk {

void PlayAsCurrentPlayer(Program& p) {
  Console& c = p.console;
  const std::string realName = p.roster.playerText[p.roster.currentPlayer][RealName];
  c.SetColor(14);
  c.PrintText("Are you sure you want to play as ");
  c.PrintText(realName);
  c.PrintText("? (y/N)");
  c.NewLine();
  if (c.WaitKey() != "Y") return;

  // Everything is saved before a drop file is even looked for, and stays
  // saved whatever follows. A save that cannot complete leaves the sysop in
  // the editor, edits kept; declined because a node holds a file open, the
  // game is not started either.
  bool saved = false;
  if (!RunOrReport(p, [&] { saved = SaveAll(p); }) || !saved) return;
  // Whatever stands at a drop file's name counts, so that a FIFO or a
  // dangling link there is refused by the writer instead of passed over.
  const bool dorinfo = EntryExists(p.gameDir, DorinfoName);
  if (!dorinfo && !EntryExists(p.gameDir, DoorSysName)) {
    c.PrintText("Error:  No dorinfo1.def or door.sys found.");
    c.NewLine();
    c.WaitKey();
    return;
  }
  // A drop file or a game that cannot be used comes after a save that
  // went through, and the report says so.
  RunOrReport(
      p,
      [&] {
        if (dorinfo) {
          WriteDorinfoDropFile(p, realName);
        } else {
          WriteDoorSysDropFile(p, realName);
        }
        StartGameInPlace(p);
      },
      AfterSavedThenFailed);
}

// Checks here what can be checked before the terminal is given up, so the
// usual failures are reported on the program's own screen; main then
// replaces the process (and reports what exec itself refuses).
void StartGameInPlace(Program& p) {
  const std::filesystem::path game = ResolveName(p.gameDir, GameExecutableName);
  struct stat st {};
  if (stat(game.c_str(), &st) != 0) {
    int err = errno;
    struct stat link {};
    // A link that leads nowhere is there but cannot be started.
    bool missing = (err == ENOENT || err == ENOTDIR) && lstat(game.c_str(), &link) != 0;
    ThrowFatal(missing ? FileNotFound : PathFileAccessError, "start the game", game.string());
  }
  if (!S_ISREG(st.st_mode) || access(game.c_str(), X_OK) != 0) {
    ThrowFatal(PathFileAccessError, "start the game", game.string());
  }
  throw StartGameRequest{game, p.gameDir};
}

}  // namespace velk
