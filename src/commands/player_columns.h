#pragma once
// A player as the export and the import show it: one named value for each
// field of the player file, in file order. The texts are UTF-8 of their code
// page 437 bytes.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "program/player_roster.h"

namespace velk {

struct PlayerColumn {
  const char* name;   // the field's name, or its number for a carried field
  bool text;          // a PlayerText field, else a PlayerStat field
  int field;
};

// RealName, Alias, WeaponName, ArmourName, then the statistics 1 to 17.
std::span<const PlayerColumn> PlayerColumns();
const PlayerColumn* PlayerColumnNamed(std::string_view name);

// One row of the roster.
struct PlayerRow {
  std::array<std::string, PlayerTextFields + 1> text;
  std::array<int32_t, PlayerStatFields + 1> stats{};
};

// The checks every imported value passes, whatever the file's form. Each
// gives the problem, or nothing when the value is good and stored in `row`.
std::optional<std::string> TakeText(const PlayerColumn& column, std::string_view utf8, PlayerRow& row);
std::optional<std::string> TakeNumber(const PlayerColumn& column, double value, PlayerRow& row);

}  // namespace velk
