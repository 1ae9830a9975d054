#pragma once
// The fields of a player, once for everything that names them: the player
// file reads and writes them in this order, the export and import name them
// so, the editor's rows, the merge's questions and the change log label them
// so, and the bulletin ranks by those with a heading.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "program/player_roster.h"

namespace velk {

enum class FieldKind {
  Text,    // a PlayerText field: one line of the file
  Number,  // a PlayerStat field: a 32-bit number
  Bits,    // a PlayerStat field whose bits are values of their own
};

struct PlayerField {
  const char* name;   // the export's column: the field's name, or its number for a field only the game knows
  const char* label;  // as the editor, the merge's questions and the change log name it
  FieldKind kind;
  int field;                      // the PlayerText or PlayerStat field
  const char* heading = nullptr;  // the bulletin's heading of a statistic it ranks by
};

// RealName, Alias, WeaponName, ArmourName, then the statistics 1 to 17: the
// file's order.
std::span<const PlayerField> PlayerFields();
const PlayerField* PlayerFieldNamed(std::string_view name);
// The text field `field`, or the statistic `field`.
const PlayerField& TextField(int field);
const PlayerField& StatField(int field);

// A bit of StatusFlags by its label; the bits the game alone knows go by
// their number ("Status bit 0").
std::string StatusBitLabel(int32_t bit);
constexpr int StatusBitCount = 32;
inline int32_t StatusBit(int index) { return static_cast<int32_t>(1u << index); }

// One value of a player as the change log compares them: a field, or one
// bit of a Bits field (bit is 0 for a whole field).
struct PlayerValue {
  const PlayerField* field;
  int32_t bit;
};

// The fields in file order but the Bits ones, then each of their bits.
std::span<const PlayerValue> PlayerLogValues();
std::string PlayerValueLabel(const PlayerValue& value);
// The value of player `row`: the text, the number, or "Yes" or "No".
std::string PlayerValueText(const PlayerRoster& r, int row, const PlayerValue& value);

// True when player `ra` of `a` holds the values of player `rb` of `b`.
bool SamePlayer(const PlayerRoster& a, int ra, const PlayerRoster& b, int rb);

// One player, as a row of the roster holds it.
struct PlayerRow {
  std::array<std::string, PlayerTextFields + 1> text;
  std::array<int32_t, PlayerStatFields + 1> stats{};
};

// The roster of `rows`, in their order.
PlayerRoster RosterOf(const std::vector<PlayerRow>& rows);

}  // namespace velk
