#pragma once
// The players as CSV: a header row of the column names, then one row a
// player in file order; texts always in double quotes. And the way back.
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "commands/import_problems.h"
#include "commands/player_values.h"

namespace velk {

std::string PlayersToCsv(const PlayerRoster& r);

// The players of a CSV text with such a header (its columns in any order),
// read as it streams by. Every problem found is added to `problems` ("line
// 5, Experience: ..."); more players than a roster holds is one of them, and
// only a roster's worth are kept.
std::vector<PlayerRow> PlayersFromCsv(std::string_view text, ImportProblems& problems);
std::vector<PlayerRow> PlayersFromCsv(std::istream& in, ImportProblems& problems);

}  // namespace velk
