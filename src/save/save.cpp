#include "save/save.h"

#include <utility>

#include "backup/backup_run.h"
#include "changelog/change_log.h"
#include "monsters/monster_file.h"
#include "base/fatal_error.h"
#include "program/game_files.h"
#include "program/known_files.h"
#include "recordfile/directory_syncs.h"
#include "recordfile/file_system.h"
#include "recordfile/record_reader.h"
#include "roster/delete_player.h"
#include "roster/player_file.h"
#include "save/save_dialogue.h"
#include "settings/general_config.h"
#include "settings/locked_baud.h"

namespace velk {

namespace {

// Another program changing the file again and again while the save merges
// it: after this many merges the save writes what it has.
constexpr int MergeRounds = 10;

// A data file the save writes: its writer and its merge.
struct SavedFile {
  const char* name;
  void (*write)(Program&);
  MergeReport (*merge)(Program&, const std::string&, const AskKeepOurs&);
};

constexpr SavedFile PlayerFile{"player.dat", SaveRoster, MergeRosterFile};

void Add(MergeReport& into, const MergeReport& more) {
  into.changedThere += more.changedThere;
  into.added += more.added;
  into.gone += more.gone;
  into.notes.insert(into.notes.end(), more.notes.begin(), more.notes.end());
}

// Brings the changes another program made to the file since this run read
// or wrote it into memory; true when there were any.
bool MergeWithDisk(Program& p, const SavedFile& file, SaveDialogue& dialogue, MergeReport& report) {
  bool merged = false;
  for (int round = 0; round < MergeRounds; ++round) {
    KnownFile& known = p.knownFiles[file.name];
    if (!FileExists(p.gameDir, file.name)) {
      if (known.exists) report.notes.push_back(std::string(file.name) + " was gone from disk: written anew.");
      return merged || known.exists;
    }
    if (DiskMatchesKnown(p, file.name)) return merged;
    const std::string disk = ReadFileBytes(p.gameDir, file.name);
    merged = true;
    try {
      Add(report, file.merge(p, disk, [&](const Conflict& c) { return dialogue.KeepOurs(c); }));
    } catch (const FatalError& e) {
      // Nothing to merge with: the editor's version is written, and the
      // one on disk is kept in the backup.
      report.notes.push_back(std::string(file.name) + " on disk cannot be read (Error " +
                             std::to_string(e.number) + "): written from the editor.");
      return true;
    }
    // Memory now holds the merge; the disk's version is what it was made from.
    known = KnownFile{true, disk};
  }
  return merged;
}

// True when a merge brought something in or has something to say: other
// bytes with the same values (numbers in another form, say) merge silently.
bool Worth(const MergeReport& r) { return r.changedThere + r.added + r.gone > 0 || !r.notes.empty(); }

void SaveFile(Program& p, const SavedFile& file, SaveDialogue& dialogue, std::vector<FileReport>& reports,
              ChangeLog& log) {
  log.BeforeMerge(p, file.name);
  MergeReport report;
  if (MergeWithDisk(p, file, dialogue, report) && Worth(report)) reports.push_back({file.name, std::move(report)});
  KeepBackup(p, file.name);
  log.Save(p, file.name, file.write);
}

// SaveAll's files, in their order.
void SaveFiles(Program& p, SaveDialogue& dialogue, std::vector<FileReport>& reports, ChangeLog& log) {
  // Every writer commits before it returns, so no file stays open between
  // the steps.
  if (LockedFileDue(p)) SaveFile(p, {"locked.dat", WriteLockedFile, MergeLockedFile}, dialogue, reports, log);
  if (p.flags.playersDirty) SaveFile(p, PlayerFile, dialogue, reports, log);
  if (p.flags.monstersDirty)
    SaveFile(p, {"monster.dat", SaveMonsterFile, MergeMonsterFile}, dialogue, reports, log);
  if (p.flags.fightsDirty) SaveFile(p, {"fights.dat", WriteFightsFile, MergeFightsFile}, dialogue, reports, log);
  // The players deleted are gone from player.dat now: their messages go
  // last, so a message file that cannot be purged loses no other change.
  PurgeDeletedPlayers(p);
}

// The files this save replaces, in its order.
std::vector<std::string> FilesToReplace(const Program& p) {
  std::vector<std::string> names;
  if (LockedFileDue(p)) names.push_back("locked.dat");
  if (p.flags.playersDirty) names.push_back(PlayerFile.name);
  if (p.flags.monstersDirty) names.push_back("monster.dat");
  if (p.flags.fightsDirty) names.push_back("fights.dat");
  if (!p.roster.deleted.empty()) names.push_back("messages.dat");
  return names;
}

// A process holding a file open (a node in the game) goes on writing into
// the old file once the save has replaced it: asked first, before anything
// is written.
bool AgreedToReplaceHeldFiles(Program& p, SaveDialogue& dialogue) {
  for (const std::string& line : HolderLines(HoldersOf(p.gameDir, FilesToReplace(p), p.platform.holders)))
    if (!dialogue.SaveAnyway(line)) return false;
  return true;
}

}  // namespace

std::vector<std::string> SavePlayerFile(Program& p, const std::string& action) {
  SaveDialogue dialogue(p.console);
  std::vector<FileReport> reports;
  ChangeLog log(action);
  SaveFile(p, PlayerFile, dialogue, reports, log);
  std::vector<std::string> lines;
  for (const FileReport& r : reports) {
    lines.push_back(MergedLine(r));
    lines.insert(lines.end(), r.merged.notes.begin(), r.merged.notes.end());
  }
  if (std::optional<std::string> problem = log.Write(p.gameDir, p.platform)) lines.push_back(*problem);
  return lines;
}

bool SaveAll(Program& p) {
  Console& c = p.console;
  const int color = c.Color();
  SaveDialogue dialogue(c);
  if (!AgreedToReplaceHeldFiles(p, dialogue)) {
    c.SetColor(color);
    return false;
  }
  std::vector<FileReport> reports;
  ChangeLog log("save");
  std::vector<std::string> notes;
  {
    // Each folder renamed into is synced once, after the last rename (the
    // log's included).
    DirectorySyncBatch syncs;
    try {
      SaveFiles(p, dialogue, reports, log);
    } catch (...) {
      // What ends the save part-way leaves the files before it written: their
      // changes are logged all the same.
      log.Write(p.gameDir, p.platform);
      throw;
    }
    // The files are saved whatever becomes of the log.
    if (std::optional<std::string> problem = log.Write(p.gameDir, p.platform)) notes.push_back(*problem);
    syncs.Finish();
  }
  if (!reports.empty() || !notes.empty()) dialogue.Report(reports, notes);
  c.SetColor(color);
  return true;
}

}  // namespace velk
