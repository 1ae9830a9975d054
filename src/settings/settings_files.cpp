#include "settings/settings_files.h"

#include "base/number_text.h"
#include "recordfile/file_system.h"
#include "settings/setting_fields.h"

namespace velk {

namespace {

void ReadSettingFields(RecordReader& in, SettingsFile file, Settings& s) {
  for (const SettingField* f : SettingsOf(file)) {
    if (f->MayBeMissing && in.AtEndOfFile()) return;
    s.*f->Value = ToSingle(in.ReadNumberField());
  }
}

}  // namespace

void ReadFightsFile(RecordReader& in, Settings& s) { ReadSettingFields(in, SettingsFile::Fights, s); }

void ReadTimeFile(RecordReader& in, Settings& s) { s.maintenanceDate = in.ReadStringField(); }

// A file of one number leaves FOSSIL as it was.
void ReadLockedFile(RecordReader& in, Settings& s) { ReadSettingFields(in, SettingsFile::Locked, s); }

void ReadCompPlayFile(RecordReader& in, Settings& s) {
  for (int i = 1; i <= 3; ++i) s.compPlayNames[i] = in.ReadLineField();
}

void ReadSettingsFileIfThere(const std::filesystem::path& dir, const char* name, SettingsReader read, Settings& s) {
  if (!EntryExists(dir, name)) return;
  RecordReader in(dir, name);
  read(in, s);
}

}  // namespace velk
