#include "settings/fights_file.h"

#include "base/data_file_names.h"
#include "base/number_text.h"
#include "program/known_files.h"
#include "recordfile/record_reader.h"
#include "recordfile/record_writer.h"
#include "settings/settings_files.h"
#include "settings/settings_merge.h"

namespace velk {

namespace {
constexpr const char* FightsFile = FightsFileName;
}  // namespace

// One line, the values a print zone apart.
void FormatFightsFile(const Settings& s, RecordWriter& out) {
  bool first = true;
  for (const SettingField* f : SettingsOf(SettingsFile::Fights)) {
    if (!first) out.WriteZoneGap();
    out.WriteNumber(s.*f->Value, SingleDigits);
    first = false;
  }
  out.EndRecordLine();
}

void WriteFightsFile(Program& p) {
  WriteKnownFile(p, FightsFile, [&](RecordWriter& out) { FormatFightsFile(p.settings, out); });
}

MergeReport MergeFightsFile(Program& p, const std::string& disk, const AskKeepOurs& ask) {
  // Where the run found no file, it worked from the defaults.
  Settings base, onDisk;
  SetDefaultSettings(base);
  const KnownFile& known = p.knownFiles[FightsFile];
  if (known.exists) ReadFightsFile(*ReaderOver(p, FightsFile, known.bytes), base);
  ReadFightsFile(*ReaderOver(p, FightsFile, disk), onDisk);
  MergeReport report;
  MergeSettings(SettingsFile::Fights, FightsFile, base, p.settings, onDisk, ask, report);
  return report;
}

}  // namespace velk
