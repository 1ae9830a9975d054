#include "program/player_fields.h"

#include <iterator>

namespace velk {

namespace {

using enum FieldKind;

constexpr PlayerField Fields[] = {
    {"RealName", "Real name", Text, RealName},
    {"Alias", "Player's alias", Text, Alias},
    {"WeaponName", "Weapon name", Text, WeaponName},
    {"ArmourName", "Armour name", Text, ArmourName},
    {"1", "Field 1", Number, 1},
    {"Experience", "Experience", Number, Experience, "Experience"},
    {"3", "Field 3", Number, 3},
    {"4", "Field 4", Number, 4},
    {"BankPebbles", "Pebbles in bank", Number, BankPebbles, "Pebbles"},
    {"MaxOwies", "Maximum owies", Number, MaxOwies, "Max. owies"},
    {"Strength", "Strength", Number, Strength, "Strength"},
    {"Defence", "Defence", Number, Defence, "Defence"},
    {"9", "Field 9", Number, 9},
    {"10", "Field 10", Number, 10},
    {"11", "Field 11", Number, 11},
    {"ForestFights", "Forest fights", Number, ForestFights, "Forest fights"},
    {"Owies", "Owies", Number, Owies, "Owies"},
    {"14", "Field 14", Number, 14},
    {"StatusFlags", "Status flags", Bits, StatusFlags},
    {"16", "Field 16", Number, 16},
    {"PlayerFights", "Player fights", Number, PlayerFights, "Player fights"},
};

struct NamedBit {
  int32_t bit;
  const char* label;
};

constexpr NamedBit StatusBits[] = {
    {InInn, "In the Inn"},
    {HasThundex, "Have thundex"},
    {PlayedToday, "Played Today"},
};

// The table is in file order, texts then statistics, each by its number.
constexpr bool InFileOrder() {
  for (int i = 0; i < PlayerTextFields + PlayerStatFields; ++i) {
    const bool text = i < PlayerTextFields;
    if ((Fields[i].kind == Text) != text || Fields[i].field != (text ? i + 1 : i - PlayerTextFields + 1)) return false;
  }
  return std::size(Fields) == PlayerTextFields + PlayerStatFields;
}
static_assert(InFileOrder());

std::vector<PlayerValue> ValuesOfFields() {
  std::vector<PlayerValue> values;
  for (const PlayerField& f : Fields)
    if (f.kind != Bits) values.push_back({&f, 0});
  for (const PlayerField& f : Fields)
    for (int i = 0; f.kind == Bits && i < StatusBitCount; ++i) values.push_back({&f, StatusBit(i)});
  return values;
}

}  // namespace

std::span<const PlayerField> PlayerFields() { return Fields; }

const PlayerField* PlayerFieldNamed(std::string_view name) {
  for (const PlayerField& field : Fields)
    if (name == field.name) return &field;
  return nullptr;
}

const PlayerField& TextField(int field) { return Fields[field - 1]; }
const PlayerField& StatField(int field) { return Fields[PlayerTextFields + field - 1]; }

std::string StatusBitLabel(int32_t bit) {
  for (const NamedBit& named : StatusBits)
    if (named.bit == bit) return named.label;
  return "Status bit " + std::to_string(__builtin_ctz(static_cast<uint32_t>(bit)));
}

std::span<const PlayerValue> PlayerLogValues() {
  static const std::vector<PlayerValue> values = ValuesOfFields();
  return values;
}

std::string PlayerValueLabel(const PlayerValue& value) {
  return value.bit != 0 ? StatusBitLabel(value.bit) : value.field->label;
}

std::string PlayerValueText(const PlayerRoster& r, int row, const PlayerValue& value) {
  const PlayerField& f = *value.field;
  if (f.kind == Text) return r.playerText[row][f.field];
  const int32_t number = r.playerStats[row][f.field];
  if (value.bit != 0) return (number & value.bit) != 0 ? "Yes" : "No";
  return std::to_string(number);
}

bool SamePlayer(const PlayerRoster& a, int ra, const PlayerRoster& b, int rb) {
  for (const PlayerField& f : Fields) {
    const bool same = f.kind == Text ? a.playerText[ra][f.field] == b.playerText[rb][f.field]
                                     : a.playerStats[ra][f.field] == b.playerStats[rb][f.field];
    if (!same) return false;
  }
  return true;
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
