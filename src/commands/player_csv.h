#pragma once
// The players as CSV: a header row of the column names, then one row a
// player in file order; texts always in double quotes. And the way back.
#include <string>
#include <string_view>
#include <vector>

#include "commands/player_columns.h"

namespace velk {

std::string PlayersToCsv(const PlayerRoster& r);

// The players of a CSV text with such a header (its columns in any order).
// Every problem found is added to `problems` ("line 5, Experience: ...").
std::vector<PlayerRow> PlayersFromCsv(std::string_view text, std::vector<std::string>& problems);

}  // namespace velk
