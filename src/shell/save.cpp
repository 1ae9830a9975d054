#include "shell/save.h"

#include <optional>
#include <utility>

#include "backup/backup_run.h"
#include "monsters/monster_file.h"
#include "recordfile/fatal_error.h"
#include "recordfile/file_system.h"
#include "recordfile/record_reader.h"
#include "roster/delete_player.h"
#include "roster/player_file.h"
#include "settings/general_config.h"
#include "settings/locked_baud.h"

namespace velk {

namespace {

// Another program changing the file again and again while the save merges
// it: after this many merges the save writes what it has.
constexpr int MergeRounds = 10;
// The longest a name or value may take in a question, so it fits one row.
constexpr size_t WhoWidth = 30;
constexpr size_t ValueWidth = 20;

struct SavedFile {
  const char* name;
  void (*write)(Program&);
  MergeReport (*merge)(Program&, const std::string&, const AskKeepOurs&);
};

constexpr SavedFile PlayerFile{"player.dat", SaveRoster, MergeRosterFile};

struct FileReport {
  std::string file;
  MergeReport merged;
};

// The line that says what came from the disk.
std::string MergedLine(const FileReport& r) {
  const MergeReport& m = r.merged;
  std::string parts;
  auto add = [&](int n, const char* what) {
    if (n > 0) parts += (parts.empty() ? " (" : ", ") + std::to_string(n) + what;
  };
  add(m.changedThere, " changed there");
  add(m.added, " added");
  add(m.gone, " gone");
  return r.file + " had changed on disk: merged with your changes" + (parts.empty() ? parts : parts + ")") + ".";
}

// The questions and messages of a save stand below the screen, from the row
// the cursor was on when the save began, two rows at most for a question;
// each one replaces the one before it, so all stay within 24 rows.
class SaveDialogue {
 public:
  explicit SaveDialogue(Console& c) : c_(c), row_(std::min(c.screen.row, ScreenRows - 1)) {}

  bool KeepOurs(const Conflict& conflict) {
    Clear();
    c_.MoveCursor(row_, 1);
    c_.SetColor(12);
    c_.PrintText("Changed here and on disk: " + Clipped(conflict.who, WhoWidth) + ", " + conflict.field);
    c_.MoveCursor(row_ + 1, 1);
    Say(7, "Yours ");
    Say(15, Clipped(conflict.ours, ValueWidth));
    Say(7, ", on disk ");
    Say(15, Clipped(conflict.theirs, ValueWidth));
    Say(7, ". Keep yours? (Y/n)");
    for (;;) {
      const std::string key = c_.WaitKey();
      if (key == "Y" || key == "\r") return true;
      if (key == "N") return false;
    }
  }

  // What was merged, and a key to go on.
  void Report(const std::vector<FileReport>& reports) {
    Clear();
    c_.MoveCursor(row_, 1);
    for (const FileReport& r : reports) {
      Say(14, MergedLine(r));
      c_.NewLine();
      for (const std::string& note : r.merged.notes) {
        Say(12, note);
        c_.NewLine();
      }
    }
    Say(7, "Press any key to continue...");
    c_.WaitKey();
  }

 private:
  void Say(int color, const std::string& text) {
    c_.SetColor(color);
    c_.PrintText(text);
  }
  void Clear() {
    for (int r = row_; r <= ScreenRows; ++r) {
      c_.MoveCursor(r, 1);
      c_.PrintText(std::string(ScreenColumns, ' '));
    }
  }
  Console& c_;
  int row_;
};

std::optional<std::string> DiskBytes(const Program& p, const char* name) {
  if (!FileExists(p.gameDir, name)) return std::nullopt;
  return ReadFileBytes(p.gameDir, name);
}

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
    const std::optional<std::string> disk = DiskBytes(p, file.name);
    if (!disk) {
      if (known.exists) report.notes.push_back(std::string(file.name) + " was gone from disk: written anew.");
      return merged || known.exists;
    }
    if (known.exists && *disk == known.bytes) return merged;
    merged = true;
    try {
      Add(report, file.merge(p, *disk, [&](const Conflict& c) { return dialogue.KeepOurs(c); }));
    } catch (const FatalError& e) {
      // Nothing to merge with: the editor's version is written, and the
      // one on disk is kept in the backup.
      report.notes.push_back(std::string(file.name) + " on disk cannot be read (Error " +
                             std::to_string(e.number) + "): written from the editor.");
      return true;
    }
    // Memory now holds the merge; the disk's version is what it was made from.
    known = KnownFile{true, *disk};
  }
  return merged;
}

// True when a merge brought something in or has something to say: other
// bytes with the same values (numbers in another form, say) merge silently.
bool Worth(const MergeReport& r) { return r.changedThere + r.added + r.gone > 0 || !r.notes.empty(); }

void SaveFile(Program& p, const SavedFile& file, SaveDialogue& dialogue, std::vector<FileReport>& reports) {
  MergeReport report;
  if (MergeWithDisk(p, file, dialogue, report) && Worth(report)) reports.push_back({file.name, std::move(report)});
  KeepBackup(p, file.name);
  file.write(p);
}

}  // namespace

std::vector<std::string> SavePlayerFile(Program& p) {
  SaveDialogue dialogue(p.console);
  std::vector<FileReport> reports;
  SaveFile(p, PlayerFile, dialogue, reports);
  std::vector<std::string> lines;
  for (const FileReport& r : reports) {
    lines.push_back(MergedLine(r));
    lines.insert(lines.end(), r.merged.notes.begin(), r.merged.notes.end());
  }
  return lines;
}

void SaveAll(Program& p) {
  Console& c = p.console;
  const uint8_t attr = c.screen.attr;
  SaveDialogue dialogue(c);
  std::vector<FileReport> reports;
  // Every writer commits before it returns, so no file stays open between
  // the steps.
  if (LockedFileDue(p)) SaveFile(p, {"locked.dat", WriteLockedFile, MergeLockedFile}, dialogue, reports);
  if (p.flags.playersDirty == 1) SaveFile(p, PlayerFile, dialogue, reports);
  if (p.flags.monstersDirty == 1) SaveFile(p, {"monster.dat", SaveMonsterFile, MergeMonsterFile}, dialogue, reports);
  if (p.flags.fightsDirty == 1) SaveFile(p, {"fights.dat", WriteFightsFile, MergeFightsFile}, dialogue, reports);
  // The players deleted are gone from player.dat now: their messages go
  // last, so a message file that cannot be purged loses no other change.
  PurgeDeletedPlayers(p);
  if (!reports.empty()) dialogue.Report(reports);
  c.screen.attr = attr;
}

}  // namespace velk
