#pragma once
// import players FILE --base BASE: the sysop exported BASE, edited a copy
// of it into FILE, and meanwhile the game went on changing player.dat. Only
// what changed from BASE to FILE goes into player.dat; a value the game
// changed too, to something else, is a conflict, settled by the sysop's
// choice or not at all.
#include <vector>

#include "commands/player_values.h"
#include "program/merge.h"
#include "program/player_roster.h"

namespace velk {

// How a value both FILE and the game changed is settled: not at all (the
// import writes nothing), with the game's value, or with FILE's.
enum class Settle { Ask, Theirs, Ours };

struct BaseMerge {
  // player.dat as read, with the changes from BASE to FILE; its fileRow
  // and deleted refer to player.dat's rows, as a save expects.
  PlayerRoster roster;
  MergeReport report;               // what the game changed; notes
  std::vector<Conflict> conflicts;  // left unsettled (Settle::Ask only)
  int changedValues = 0;            // values FILE changed from BASE
  int addedPlayers = 0, deletedPlayers = 0;
};

// FILE's players are matched with BASE's by place and identity
// (roster/player_match.h).
BaseMerge MergeImportWithBase(const std::vector<PlayerRow>& base, const std::vector<PlayerRow>& file,
                              const PlayerRoster& disk, Settle settle);

}  // namespace velk
