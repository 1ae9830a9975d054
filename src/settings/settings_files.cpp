#include "settings/settings_files.h"

#include "base/number_text.h"
#include "recordfile/file_system.h"

namespace velk {

void ReadFightsFile(RecordReader& in, Settings& s) {
  s.forestFightsPerDay = ToSingle(in.ReadNumberField());
  s.playerFightsPerDay = ToSingle(in.ReadNumberField());
}

void ReadTimeFile(RecordReader& in, Settings& s) { s.maintenanceDate = in.ReadStringField(); }

// A file of one number leaves FOSSIL off.
void ReadLockedFile(RecordReader& in, Settings& s) {
  s.lockedBaud = ToSingle(in.ReadNumberField());
  if (!in.AtEndOfFile()) s.fossilEnabled = ToSingle(in.ReadNumberField());
}

void ReadCompPlayFile(RecordReader& in, Settings& s) {
  for (int i = 1; i <= 3; ++i) s.compPlayNames[i] = in.ReadLineField();
}

void SetDefaultSettings(Settings& s) {
  s.forestFightsPerDay = 15;
  s.playerFightsPerDay = -1;
}

void ReadSettingsFileIfThere(const std::filesystem::path& dir, const char* name, SettingsReader read, Settings& s) {
  if (!EntryExists(dir, name)) return;
  RecordReader in(dir, name);
  read(in, s);
}

}  // namespace velk
