#include "recovery/unsaved_changes.h"

#include <unistd.h>

#include "base/data_file_names.h"
#include "changelog/file_changes.h"
#include "changelog/run_user.h"
#include "monsters/monster_file.h"
#include "program/known_files.h"
#include "recordfile/file_system.h"
#include "recordfile/record_reader.h"
#include "recordfile/record_writer.h"
#include "roster/player_file.h"
#include "settings/fights_file.h"
#include "settings/locked_file.h"
#include "settings/settings_files.h"

namespace velk {

namespace {

// Memory as the save would write it, formatted without a file.
template <class Table>
std::string Formatted(const Table& table, void (*format)(const Table&, RecordWriter&)) {
  std::string bytes;
  RecordWriter out(RecordWriter::InMemory{}, &bytes);
  format(table, out);
  return bytes;
}

void AddIfChanged(Program& p, UnsavedChanges& u, const char* name, std::string edited) {
  const KnownFile& known = p.knownFiles[name];
  if (known.exists && known.bytes == edited) return;
  UnsavedFile f;
  f.name = name;
  f.baseExisted = known.exists;
  f.base = known.bytes;
  f.edited = std::move(edited);
  u.files.push_back(std::move(f));
}

std::string EndedAt(const Program& p) {
  // "2026-12-25T08:01:02+01:00" shown as "2026-12-25 08:01:02".
  std::string iso = p.platform.now ? p.platform.now() : LocalIsoTime();
  iso = iso.substr(0, 19);
  if (iso.size() > 10) iso[10] = ' ';
  return iso;
}

std::string DiskBytes(const Program& p, const std::string& name, bool& exists) {
  exists = FileExists(p.gameDir, name);
  return exists ? ReadFileBytes(p.gameDir, name) : std::string();
}

// The edited bytes read into memory, and the file marked to be saved.
void TakeIn(Program& p, const UnsavedFile& f) {
  const auto reader = ReaderOver(p, f.name, f.edited);
  RecordReader& in = *reader;
  if (f.name == PlayerFileName) {
    ReadRoster(in, p.roster);
    if (f.fileRows.size() == p.roster.fileRow.size()) p.roster.fileRow = f.fileRows;
    for (const auto& [row, alias] : f.deleted) p.roster.deleted.push_back(PlayerDeletion{row, alias});
    p.flags.playersDirty = true;
  } else if (f.name == MonsterFileName) {
    MonsterTable read;
    ReadMonsterFile(in, read);
    p.monsters = std::move(read);
    p.flags.monstersDirty = true;
  } else if (f.name == FightsFileName) {
    ReadFightsFile(in, p.settings);
    p.flags.fightsDirty = true;
  } else {
    ReadLockedFile(in, p.settings);
  }
  p.flags.changesPending = true;
}

MergeReport Merge(Program& p, const UnsavedFile& f, const std::string& disk, const AskKeepOurs& ask) {
  if (f.name == PlayerFileName) return MergeRosterFile(p, disk, ask);
  if (f.name == MonsterFileName) return MergeMonsterFile(p, disk, ask);
  if (f.name == FightsFileName) return MergeFightsFile(p, disk, ask);
  return MergeLockedFile(p, disk, ask);
}

}  // namespace

long UnsavedUser() { return static_cast<long>(getuid()); }

UnsavedChanges CaptureUnsaved(Program& p, const std::string& reason) {
  UnsavedChanges u;
  u.uid = UnsavedUser();
  u.endedAt = EndedAt(p);
  u.reason = reason;
  if (!p.flags.changesPending) return u;
  if (LockedFileDue(p)) AddIfChanged(p, u, LockedFileName, Formatted(p.settings, FormatLockedFile));
  if (p.flags.playersDirty) {
    AddIfChanged(p, u, PlayerFileName, Formatted(p.roster, WriteRoster));
    if (!u.files.empty() && u.files.back().name == PlayerFileName) {
      u.files.back().fileRows = p.roster.fileRow;
      for (const PlayerDeletion& d : p.roster.deleted) u.files.back().deleted.emplace_back(d.fileRow, d.alias);
    }
  }
  if (p.flags.monstersDirty) AddIfChanged(p, u, MonsterFileName, Formatted(p.monsters, WriteMonsters));
  if (p.flags.fightsDirty) AddIfChanged(p, u, FightsFileName, Formatted(p.settings, FormatFightsFile));
  return u;
}

int CountUnsavedValues(const UnsavedChanges& u) {
  size_t count = 0;
  for (const UnsavedFile& f : u.files) {
    const FileState before = StateOfBytes(f.name, f.baseExisted ? std::optional(f.base) : std::nullopt);
    count += ChangesBetween("save", f.name, before, StateOfBytes(f.name, f.edited)).size();
  }
  return static_cast<int>(count);
}

MergeReport ApplyUnsaved(Program& p, const UnsavedChanges& u, const AskKeepOurs& ask) {
  MergeReport report;
  for (const UnsavedFile& f : u.files) {
    bool onDisk = false;
    const std::string disk = DiskBytes(p, f.name, onDisk);
    p.knownFiles[f.name] = KnownFile{f.baseExisted, f.base};
    TakeIn(p, f);
    if (onDisk && (!f.baseExisted || disk != f.base)) {
      const MergeReport merged = Merge(p, f, disk, ask);
      report.changedThere += merged.changedThere;
      report.added += merged.added;
      report.gone += merged.gone;
      report.notes.insert(report.notes.end(), merged.notes.begin(), merged.notes.end());
      p.knownFiles[f.name] = KnownFile{true, disk};
    }
  }
  return report;
}

}  // namespace velk
