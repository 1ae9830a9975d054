#pragma once
// The players as JSON: an array of objects in file order, each with every
// column of PlayerColumns, and the way back.
#include <string>
#include <string_view>
#include <vector>

#include "commands/player_columns.h"

namespace velk {

std::string PlayersToJson(const PlayerRoster& r);

// The players of a JSON text of that form. Every problem found is added to
// `problems`, each saying where ("player 3, Experience: ...").
std::vector<PlayerRow> PlayersFromJson(std::string_view text, std::vector<std::string>& problems);

}  // namespace velk
