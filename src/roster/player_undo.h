#pragma once
// The player editor's undo: every change made to a player in this run, as
// the player's values before and after it, newest last. Each undo takes back the
// newest change of the player shown, so a player returns step by step to
// its values as loaded, whatever was changed on other players meanwhile.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "program/player_roster.h"

namespace velk {

// All the values of one player, both tables' rows.
struct PlayerValues {
  std::array<std::string, PlayerTextFields + 1> text;
  std::array<int32_t, PlayerStatFields + 1> stats{};
  bool operator==(const PlayerValues&) const = default;
};

struct PlayerUndoStep {
  int player = 0;       // the roster row
  PlayerValues before;  // its values before the change
  PlayerValues after;   // and after it
};

using PlayerUndo = std::vector<PlayerUndoStep>;

PlayerValues ValuesOf(const PlayerRoster& r, int player);

// Keeps a step of `player` when its values now differ from `before`; a
// command that changed nothing leaves nothing to undo.
void RecordPlayerChange(PlayerUndo& undo, const PlayerRoster& r, int player, const PlayerValues& before);

// Takes back the newest change of `player` and forgets it; false when there
// is none. Only the values that change set go back, each only while it
// still holds what the change made it (of StatusFlags only the bits it
// toggled): what a save merged in from the game since then stays. A step
// counts only while its row still holds the same real name (the editor
// cannot change it): a save that moved players leaves their steps behind
// rather than putting them onto another player.
bool UndoPlayerChange(PlayerUndo& undo, PlayerRoster& r, int player);

// After the player of row `player` was deleted and the last one, of row
// `last`, moved into its place: the deleted player's steps go, the moved
// player's follow it.
void FollowDeletion(PlayerUndo& undo, int player, int last);

}  // namespace velk
