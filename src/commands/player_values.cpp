#include "commands/player_values.h"

#include <cmath>

#include "console/cp437.h"

namespace velk {

namespace {

constexpr double Int32Min = -2147483648.0;
constexpr double Int32Max = 2147483647.0;

}  // namespace

std::optional<std::string> TakeText(const PlayerField& column, std::string_view utf8, PlayerRow& row) {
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

std::optional<std::string> TakeNumber(const PlayerField& column, double value, PlayerRow& row) {
  if (value != std::floor(value)) return "is not a whole number";
  if (value < Int32Min || value > Int32Max) return "does not fit 32 bits (-2147483648 to 2147483647)";
  row.stats[column.field] = static_cast<int32_t>(value);
  return std::nullopt;
}

}  // namespace velk
