#pragma once
// The game's settings as read at start-up from fights.dat, time.dat,
// locked.dat and compplay.dat (the defaults where a file is missing).
#include <array>
#include <string>

namespace velk {

struct Settings {
  float forestFightsPerDay = 0;
  float playerFightsPerDay = 0;              // -1 means random (1-6)
  float lockedBaud = 0;                      // 0 means none
  float fossilEnabled = 0;                   // 0 off, anything else on
  std::string maintenanceDate;               // first field of time.dat, "MM-DD-YYYY"
  std::array<std::string, 4> compPlayNames;  // indexes 1-3
};

}  // namespace velk
