#include "recovery/unsaved_changes.h"

#include <unistd.h>

#include <string_view>

#include "base/data_file_names.h"
#include "catalogue/file_catalogue.h"
#include "changelog/file_changes.h"
#include "changelog/run_user.h"
#include "program/known_files.h"
#include "recordfile/file_system.h"
#include "recordfile/record_reader.h"
#include "recordfile/record_writer.h"

namespace velk {

namespace {

// Memory as the save would write it, formatted without a file.
std::string Formatted(const Program& p, const GameFile& file) {
  std::string bytes;
  RecordWriter out(RecordWriter::InMemory{}, &bytes);
  file.Format(p, out);
  return bytes;
}

// The row of a file of the unsaved changes: ReadUnsaved takes only files
// a save writes.
const GameFile& SavedFileNamed(const std::string& name) { return *GameFileNamed(name); }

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
  SavedFileNamed(f.name).TakeIn(p, *reader);
  if (f.name == PlayerFileName) {
    if (f.fileRows.size() == p.roster.fileRow.size()) p.roster.fileRow = f.fileRows;
    for (const auto& [row, alias] : f.deleted) p.roster.deleted.push_back(PlayerDeletion{row, alias});
  }
  p.flags.changesPending = true;
}

}  // namespace

long UnsavedUser() { return static_cast<long>(getuid()); }

UnsavedChanges CaptureUnsaved(Program& p, const std::string& reason) {
  UnsavedChanges u;
  u.uid = UnsavedUser();
  u.endedAt = EndedAt(p);
  u.reason = reason;
  if (!p.flags.changesPending) return u;
  for (const GameFile* file : SavedFiles()) {
    if (!file->Due(p)) continue;
    const size_t before = u.files.size();
    AddIfChanged(p, u, file->Name, Formatted(p, *file));
    // The player rows and deletions the merge of a later recovery needs.
    if (u.files.size() > before && file->Name == std::string_view(PlayerFileName)) {
      u.files.back().fileRows = p.roster.fileRow;
      for (const PlayerDeletion& d : p.roster.deleted) u.files.back().deleted.emplace_back(d.fileRow, d.alias);
    }
  }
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
      const MergeReport merged = SavedFileNamed(f.name).Merge(p, disk, ask);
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
