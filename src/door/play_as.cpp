#include "door/play_as.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "program/exits.h"
#include "recordfile/fatal_error.h"
#include "recordfile/file_system.h"
#include "recordfile/number_text.h"
#include "recordfile/record_writer.h"
#include "save/save.h"

namespace velk {

namespace {

constexpr const char* DorinfoName = "dorinfo1.def";
constexpr const char* DoorSysName = "door.sys";

}  // namespace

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
  // saved whatever follows.
  // Whatever stands at a drop file's name counts, so that a FIFO or a
  // dangling link there is refused by the writer instead of passed over.
  try {
    SaveAll(p);
  } catch (const SaveCancelled&) {
    return;   // back to the editor, every edit kept
  }
  if (EntryExists(p.gameDir, DorinfoName)) {
    WriteDorinfoDropFile(p, realName);
  } else if (EntryExists(p.gameDir, DoorSysName)) {
    WriteDoorSysDropFile(p, realName);
  } else {
    c.PrintText("Error:  No dorinfo1.def or door.sys found.");
    c.NewLine();
    c.WaitKey();
    return;
  }
  StartGameInPlace(p);
}

// The writer finds the existing file whatever the case of its name and
// replaces that one. The name goes in byte for byte, control bytes included:
// the game reads it back the same way.
void WriteDorinfoDropFile(Program& p, const std::string& realName) {
  RecordWriter out(p.gameDir, DorinfoName);
  out.WriteTextLine("X");
  out.WriteTextLine("");
  out.WriteTextLine("");
  out.WriteTextLine("COM0");
  out.WriteTextLine("0 BAUD,N,8,1");
  out.WriteNumberLine(1, SingleDigits);
  out.WriteTextLine(realName);
  out.WriteTextLine("");
  out.WriteTextLine("X");
  out.WriteNumberLine(1, SingleDigits);
  out.WriteNumberLine(5, SingleDigits);
  out.WriteNumberLine(30, SingleDigits);
  out.Commit();
}

void WriteDoorSysDropFile(Program& p, const std::string& realName) {
  RecordWriter out(p.gameDir, DoorSysName);
  out.WriteTextLine("COM0:");
  for (int line = 2; line <= 9; ++line) out.WriteNumberLine(0, SingleDigits);
  out.WriteTextLine(realName);
  for (int line = 11; line <= 18; ++line) out.WriteNumberLine(0, SingleDigits);
  out.WriteNumberLine(30, SingleDigits);
  out.Commit();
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
