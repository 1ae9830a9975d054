#pragma once
// Which player of one version of the roster is which of another. A player
// has no number of its own, and a deletion moves the last player into the
// row it leaves, so a player is known by its place and its identity, in
// this order of trust:
//   1. the same row, the same real name and alias;
//   2. the same real name and alias in another row (the last player moved
//      into a deleted one's row);
//   3. the same real name, the same row first (the alias changed);
//   4. the same alias, the same row first (the real name changed).
// Each player is matched at most once. Two namesakes stay apart by their
// aliases; a player whose real name and alias both changed at once is one
// deleted and one added.
#include <vector>

#include "program/player_roster.h"

namespace velk {

// For each row of `after` (1 to its count), the row of `before` it is
// (0: a player added); index 0 unused.
std::vector<int> MatchPlayers(const PlayerRoster& before, const PlayerRoster& after);

}  // namespace velk
