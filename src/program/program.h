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
#include "program/holder_watch.h"
#include "program/merge.h"
#include "program/monster_table.h"
#include "program/player_roster.h"
#include "program/settings.h"
#include "program/steady_read.h"
#include "recordfile/held_file.h"
#include "recordfile/open_file_scan.h"
#include "roster/player_undo.h"

namespace velk {

// Set when something may change: an editor entered, L or F pressed, a
// configuration value stepped. Never cleared during a run.
struct Flags {
  bool changesPending = false;  // the quit dialogue asks "Save changes?"
  bool playersDirty = false;    // SaveAll writes player.dat
  bool monstersDirty = false;   // SaveAll writes monster.dat; also: table loaded
  bool fightsDirty = false;     // SaveAll writes fights.dat
};

class BackupRun;

// Who runs the editor, as the change log names them.
struct RunUser {
  std::string name;            // the login name of the real user id, or the number
  long uid = 0;                // the real user id
  std::string sudoCaller;      // who ran the editor through sudo; empty when no one
  std::string bbsCaller = {};  // the BBS caller of a door session; empty outside one
  int node = 0;                // ... and the node of the call (0: not said)
};

// A data file's contents as this run last read or wrote them.
struct KnownFile {
  bool exists = false;
  std::string bytes;
};

// A file a save replaced, held open for the writes that still land in it
// (a node that opened it before goes on writing there).
struct ReplacedFile {
  HeldFile file;
  std::string seen;  // its bytes when the save last took them in
  KnownFile base;    // what memory took in of it: seen, unless seen could not be read
  // The state it was last kept in the backup in, unmerged, as it did not
  // read as the game's: it is kept again only once it changes.
  std::string leftAs;
  int holders = 1;  // the processes found holding it the last time looked
};

// A message file a purge replaced, held open for the messages the game
// still appends to it.
struct ReplacedMessages {
  HeldFile file;
  off_t taken = 0;                   // how much of it the live file has
  bool joinable = true;              // taken up to a line end, so what follows joins on
  std::vector<std::string> aliases;  // whose messages the purge took out
};

// A file this run put in place: where, and which file it was.
struct WrittenFile {
  std::filesystem::path path;
  struct stat status {};
};

// What lies outside the program besides the console and the files.
struct Platform {
  std::function<std::string()> today;  // today's date as "MM-DD-YYYY"
  // Where this run keeps the files it replaces or deletes; shared by the
  // Programs of one run, so a restart goes on with the same folder. Without
  // one (as in tests that do not look at backups) nothing is kept.
  std::shared_ptr<BackupRun> backups = nullptr;
  // The local time in ISO 8601 and who runs the editor, for the change log;
  // where they are not given, the log asks the system.
  std::function<std::string()> now = nullptr;
  std::function<RunUser()> user = nullptr;
  // Which other processes hold the game's files open (the nodes in the
  // game); without one, as in most tests, none are seen.
  HolderScan holders = nullptr;
  // Which other processes hold files of the game directory that a save
  // replaced (this run's or an earlier one's); without one, none are seen.
  ReplacedScan replacedHolders = nullptr;
  // The clock the main menu's scans for them are spaced by; the system's
  // where not given.
  HolderWatch::Clock steadyClock = nullptr;
  // How long a data file that cannot be read is read again before that is
  // an error (steady_read.h).
  std::chrono::milliseconds patience = SteadyPatience;
};

struct Program {
  Program(Console& c, std::filesystem::path dir, Platform plat)
      : console(c), gameDir(std::move(dir)), platform(std::move(plat)) {}

  Console& console;
  std::filesystem::path gameDir;  // the current directory of the run
  Platform platform;

  Settings settings;
  Flags flags;
  PlayerRoster roster;
  MonsterTable monsters;
  // The last text looked for in the player editor or list; an empty answer
  // to "Find: " looks for it again.
  std::string lastSearch;
  // The changes made in the player editor, for its undo key; kept while the
  // editor is left and entered again.
  PlayerUndo playerUndo;

  // What each data file that a save may replace held when this run last
  // read or wrote it (known_files.h); keyed by the lower-case file name.
  std::map<std::string, KnownFile> knownFiles;
  // The players' values the saves' merges took in from the game, so that
  // only the sysop's own edits are offered as "yours" (merge.h).
  GameValues playersFromGame;
  // The aliases of players gone from player.dat as saved whose messages
  // are not purged yet: a save that stops between the two purges them the
  // next time.
  std::vector<std::string> messagesToPurge;
  // The files the saves of this run replaced, by the same name, oldest
  // first: each save looks at them again.
  std::map<std::string, std::vector<ReplacedFile>> replacedFiles;
  std::vector<ReplacedMessages> replacedMessages;
  // While a save writes a file: its last look at the file being replaced,
  // made right before the rename; false holds the rename back
  // (RecordWriter::LookLastBeforeRename).
  std::function<bool()> lastLook;
  WrittenFile messagesWritten;  // the message file the last purge put in place
  // Who is in the game, as the main menu shows it; started with the menu's
  // first scan.
  std::unique_ptr<HolderWatch> holderWatch;
};

}  // namespace velk
