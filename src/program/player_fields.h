#pragma once
// The fields of a player, once for everything that names them: the player
// file reads and writes them in this order, the export and import name them
// so, and the editor's rows and the change log take their fields from the
// same enums (player_roster.h).
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "program/player_roster.h"

namespace velk {

struct PlayerField {
  const char* name;  // the field's name, or its number for a field only the game knows
  bool text;         // a PlayerText field, else a PlayerStat field
  int field;
};

// RealName, Alias, WeaponName, ArmourName, then the statistics 1 to 17: the
// file's order.
std::span<const PlayerField> PlayerFields();
const PlayerField* PlayerFieldNamed(std::string_view name);

// One player, as a row of the roster holds it.
struct PlayerRow {
  std::array<std::string, PlayerTextFields + 1> text;
  std::array<int32_t, PlayerStatFields + 1> stats{};
};

// The roster of `rows`, in their order.
PlayerRoster RosterOf(const std::vector<PlayerRow>& rows);

}  // namespace velk
