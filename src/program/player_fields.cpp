#include "program/player_fields.h"

namespace velk {

namespace {

constexpr PlayerField Fields[] = {
    {"RealName", true, RealName},
    {"Alias", true, Alias},
    {"WeaponName", true, WeaponName},
    {"ArmourName", true, ArmourName},
    {"1", false, 1},
    {"Experience", false, Experience},
    {"3", false, 3},
    {"4", false, 4},
    {"BankPebbles", false, BankPebbles},
    {"MaxOwies", false, MaxOwies},
    {"Strength", false, Strength},
    {"Defence", false, Defence},
    {"9", false, 9},
    {"10", false, 10},
    {"11", false, 11},
    {"ForestFights", false, ForestFights},
    {"Owies", false, Owies},
    {"14", false, 14},
    {"StatusFlags", false, StatusFlags},
    {"16", false, 16},
    {"PlayerFights", false, PlayerFights},
};

}  // namespace

std::span<const PlayerField> PlayerFields() { return Fields; }

const PlayerField* PlayerFieldNamed(std::string_view name) {
  for (const PlayerField& field : Fields)
    if (name == field.name) return &field;
  return nullptr;
}

PlayerRoster RosterOf(const std::vector<PlayerRow>& rows) {
  PlayerRoster r;
  r.Reset(static_cast<int>(rows.size()));
  for (size_t i = 0; i < rows.size(); ++i) {
    r.playerText[i + 1] = rows[i].text;
    r.playerStats[i + 1] = rows[i].stats;
  }
  return r;
}

}  // namespace velk
