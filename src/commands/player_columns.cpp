/*
 * Ties each column name to a text or statistic field of a player, and checks a value before it
 * enters a PlayerRow. A caller looks up the column first, then hands it to TakeText or TakeNumber,
 * which store through its field index. A refused value comes back as a phrase to put after the
 * place it was found, and the row keeps what it had.
 */
#include "commands/player_columns.h"

#include <cmath>

#include "console/cp437.h"

namespace velk {

namespace {

constexpr PlayerColumn Columns[] = {
    {"RealName", true, RealName},      {"Alias", true, Alias},
    {"WeaponName", true, WeaponName},  {"ArmourName", true, ArmourName},
    {"1", false, 1},                   {"Experience", false, Experience},
    {"3", false, 3},                   {"4", false, 4},
    {"BankPebbles", false, BankPebbles}, {"MaxOwies", false, MaxOwies},
    {"Strength", false, Strength},     {"Defence", false, Defence},
    {"9", false, 9},                   {"10", false, 10},
    {"11", false, 11},                 {"ForestFights", false, ForestFights},
    {"Owies", false, Owies},           {"14", false, 14},
    {"StatusFlags", false, StatusFlags}, {"16", false, 16},
    {"PlayerFights", false, PlayerFights},
};

constexpr double Int32Min = -2147483648.0;
constexpr double Int32Max = 2147483647.0;

}  // namespace

std::span<const PlayerColumn> PlayerColumns() { return Columns; }

// Letter case counts. The pointer leads into the static table, so it stays valid and can be
// compared by address.
const PlayerColumn* PlayerColumnNamed(std::string_view name) {
  for (const PlayerColumn& column : Columns)
    if (name == column.name) return &column;
  return nullptr;
}

std::optional<std::string> TakeText(const PlayerColumn& column, std::string_view utf8, PlayerRow& row) {
  std::string problem;
  std::optional<std::string> bytes = Cp437TextFromUtf8(utf8, problem);
  if (!bytes) return problem;
  // A text is one line of the file: a CR would end it early and a Ctrl-Z
  // would end the whole file for every reader.
  if (bytes->find('\r') != std::string::npos) return "holds \u266A (byte 13, a line end), which cannot stand in a line";
  if (bytes->find('\x1a') != std::string::npos) return "holds \u2192 (byte 26, Ctrl-Z), which would end the file";
  row.text[column.field] = std::move(*bytes);
  return std::nullopt;
}

std::optional<std::string> TakeNumber(const PlayerColumn& column, double value, PlayerRow& row) {
  // 2.5 fails here, and so does a NaN, which equals nothing; an infinity fails the next test. The
  // range comes before the cast, which is undefined for a value int32_t cannot hold.
  if (value != std::floor(value)) return "is not a whole number";
  if (value < Int32Min || value > Int32Max) return "does not fit 32 bits (-2147483648 to 2147483647)";
  row.stats[column.field] = static_cast<int32_t>(value);
  return std::nullopt;
}

}  // namespace velk
