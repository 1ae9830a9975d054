#pragma once
// All program-wide state of one run. Start-up builds a fresh Program; the
// complete reset throws it away and builds another, so nothing of an old run
// survives. Every screen routine receives it by reference.
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "console/console.h"
#include "monsters/monster_table.h"
#include "program/steady_read.h"
#include "recordfile/held_file.h"
#include "roster/player_roster.h"
#include "settings/settings.h"

namespace velk {

// Set to 1 when an editor is entered, never cleared during a run.
struct Flags {
  int changesPending = 0;   // the quit dialogue asks "Save changes?"
  int playersDirty = 0;     // SaveAll writes player.dat
  int monstersDirty = 0;    // SaveAll writes monster.dat; also: table loaded
  int fightsDirty = 0;      // SaveAll writes fights.dat
};

class BackupRun;

// A data file's contents as this run last read or wrote them.
struct KnownFile {
  bool exists = false;
  std::string bytes;
};

// A file a save replaced, held open for the writes that still land in it
// (a node that opened it before goes on writing there).
struct ReplacedFile {
  HeldFile file;
  std::string seen;   // its bytes when the save last took them in
  KnownFile base;     // what memory took in of it: seen, unless seen could not be read
};

// A message file a purge replaced, held open for the messages the game
// still appends to it.
struct ReplacedMessages {
  HeldFile file;
  off_t taken = 0;        // how much of it the live file has
  bool joinable = true;   // taken up to a line end, so what follows joins on
  std::vector<std::string> aliases;   // whose messages the purge took out
};

// A file this run put in place: where, and which file it was.
struct WrittenFile {
  std::filesystem::path path;
  struct stat status {};
};

// What lies outside the program besides the console and the files.
struct Platform {
  std::function<std::string()> today;   // today's date as "MM-DD-YYYY"
  // Where this run keeps the files it replaces or deletes; shared by the
  // Programs of one run, so a restart goes on with the same folder. Without
  // one (as in tests that do not look at backups) nothing is kept.
  std::shared_ptr<BackupRun> backups = nullptr;
  // How long a data file that cannot be read is read again before that is
  // an error (steady_read.h).
  std::chrono::milliseconds patience = SteadyPatience;
};

struct Program {
  Program(Console& c, std::filesystem::path dir, Platform plat)
      : console(c), gameDir(std::move(dir)), platform(std::move(plat)) {}

  Console& console;
  std::filesystem::path gameDir;   // the current directory of the run
  Platform platform;

  Settings settings;
  Flags flags;
  PlayerRoster roster;
  MonsterTable monsters;
  int currentMonster = 0;
  int currentMonsterLevel = 0;
  // The last text looked for in the player editor or list; an empty answer
  // to "Find: " looks for it again.
  std::string lastSearch;

  // What each data file that a save may replace held when this run last
  // read or wrote it (known_files.h); keyed by the lower-case file name.
  std::map<std::string, KnownFile> knownFiles;
  // The files the saves of this run replaced, by the same name, oldest
  // first: each save looks at them again.
  std::map<std::string, std::vector<ReplacedFile>> replacedFiles;
  std::vector<ReplacedMessages> replacedMessages;
  WrittenFile messagesWritten;   // the message file the last purge put in place
};

}  // namespace velk
