#include "settings/settings_files.h"

#include "recordfile/number_text.h"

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

}  // namespace velk
