#pragma once
// The save, below the screens and commands that end with one: the main
// menu's quit, play-as and the import.
#include <string>
#include <vector>

#include "program/program.h"

namespace velk {

// The sysop cancelled the save at the question about a file on disk that
// cannot be read: the files written before it stay written, nothing else
// is, and every edit stays in memory.
struct SaveCancelled {};

// Writes locked.dat by its rule, then player.dat, monster.dat and fights.dat
// as their flags ask, each merged with what another program changed on disk
// meanwhile and kept in the backup before it is replaced, and then with
// what was written into the file it replaced; then purges the messages of
// the players deleted; then appends what changed to the change log. Says
// below the screen what was merged, and when the log could not be written.
// First, for each file to replace that another process holds open, asks
// whether to save all the same; false when the sysop declines, and then
// nothing is written.
bool SaveAll(Program& p);

// The player file's step of SaveAll, with every rule it applies to a file
// (merged with a change on disk, kept in the backup), for the commands: what
// was merged comes back as lines of text, and a question about a value
// changed on both sides ends the command before anything is written. The
// change log names `action` (the command) for what it changed.
std::vector<std::string> SavePlayerFile(Program& p, const std::string& action);

// The processes that still hold open a file this run replaced (what they
// write there from now on goes to the old file, which only this run reads),
// each such file kept in the backup as it is now, and where.
struct StillHeld {
  std::vector<FileHolder> holders;
  std::vector<std::string> kept;  // where the files went, once each
};
StillHeld KeepFilesStillHeld(Program& p);

}  // namespace velk
