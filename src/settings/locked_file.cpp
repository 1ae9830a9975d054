#include "settings/locked_file.h"

#include "base/data_file_names.h"
#include "base/number_text.h"
#include "program/known_files.h"
#include "recordfile/file_system.h"
#include "recordfile/record_reader.h"
#include "recordfile/record_writer.h"
#include "settings/settings_files.h"
#include "settings/settings_merge.h"

namespace velk {

namespace {

constexpr const char* LockedFile = LockedFileName;

}  // namespace

bool LockedFileDue(const Program& p) {
  float baud = p.settings.lockedBaud;
  return baud > 0 || (baud == 0 && FileExists(p.gameDir, LockedFile));
}

// A line each.
void FormatLockedFile(const Settings& s, RecordWriter& out) {
  for (const SettingField* f : SettingsOf(SettingsFile::Locked)) out.WriteNumberLine(s.*f->Value, SingleDigits);
}

void WriteLockedFile(Program& p) {
  WriteKnownFile(p, LockedFile, [&](RecordWriter& out) { FormatLockedFile(p.settings, out); });
}

MergeReport MergeLockedFile(Program& p, const std::string& disk, const AskKeepOurs& ask) {
  Settings base, onDisk;
  const KnownFile& known = p.knownFiles[LockedFile];
  if (known.exists) ReadLockedFile(*ReaderOver(p, LockedFile, known.bytes), base);
  ReadLockedFile(*ReaderOver(p, LockedFile, disk), onDisk);
  MergeReport report;
  MergeSettings(SettingsFile::Locked, LockedFile, base, p.settings, onDisk, ask, report);
  return report;
}

}  // namespace velk
