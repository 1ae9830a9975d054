#pragma once
// The players as JSON: an array of objects in file order, each with every
// column of PlayerColumns, and the way back.
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "commands/import_problems.h"
#include "commands/player_values.h"

namespace velk {

std::string PlayersToJson(const PlayerRoster& r);
// The same, written to `out` one player at a time.
void WritePlayersJson(const PlayerRoster& r, std::ostream& out);

// The players of a JSON text of that form, read as it streams by. Every
// problem found is added to `problems`, each saying where ("player 3,
// Experience: ..."); more players than a roster holds is one of them, and
// only a roster's worth are kept.
std::vector<PlayerRow> PlayersFromJson(std::string_view text, ImportProblems& problems);
std::vector<PlayerRow> PlayersFromJson(std::istream& in, ImportProblems& problems);

}  // namespace velk
