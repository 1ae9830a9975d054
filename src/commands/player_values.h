#pragma once
// The checks of the import: every value of a player, whatever the file's
// form (JSON or CSV), before it goes into a row. Texts come as UTF-8 of
// their code page 437 bytes.
#include <optional>
#include <string>
#include <string_view>

#include "program/player_fields.h"

namespace velk {

// The checks every imported value passes, whatever the file's form. Each
// gives the problem, or nothing when the value is good and stored in `row`.
std::optional<std::string> TakeText(const PlayerField& column, std::string_view utf8, PlayerRow& row);
std::optional<std::string> TakeNumber(const PlayerField& column, double value, PlayerRow& row);

}  // namespace velk
