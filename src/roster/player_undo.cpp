/*
 * Keeps and takes back changes to players. ValuesOf is taken before a change and handed to
 * RecordPlayerChange after it; UndoPlayerChange later reverses the newest matching step, and
 * FollowDeletion keeps the steps' row numbers right when a deletion moves a player.
 */
#include "roster/player_undo.h"

#include <algorithm>

namespace velk {

namespace {

template <class Value>
void PutBack(Value& now, const Value& before, const Value& after) {
  // With before 10 and after 15, a value still at 15 returns to 10, but one since set to 12 stays.
  if (before != after && now == after) now = before;
}

// The editor only toggles bits, and a bit the game toggled too has the same
// value on both sides, so the bits a step changed hold what it made them.
void PutBackBits(int32_t& now, int32_t before, int32_t after) { now ^= before ^ after; }

}  // namespace

PlayerValues ValuesOf(const PlayerRoster& r, int player) {
  return PlayerValues{r.playerText[player], r.playerStats[player]};
}

void RecordPlayerChange(PlayerUndo& undo, const PlayerRoster& r, int player, const PlayerValues& before) {
  PlayerValues after = ValuesOf(r, player);
  if (after != before) undo.push_back({player, before, std::move(after)});
}

bool UndoPlayerChange(PlayerUndo& undo, PlayerRoster& r, int player) {
  const std::string& realName = r.playerText[player][RealName];
  auto step = std::find_if(undo.rbegin(), undo.rend(), [&](const PlayerUndoStep& s) {
    return s.player == player && s.before.text[RealName] == realName;
  });
  if (step == undo.rend()) return false;
  for (int field = 1; field <= PlayerTextFields; ++field)
    PutBack(r.playerText[player][field], step->before.text[field], step->after.text[field]);
  for (int field = 1; field <= PlayerStatFields; ++field) {
    int32_t& now = r.playerStats[player][field];
    if (field == StatusFlags) {
      // With before 0, after 2 and now 34, the result is 32: the bit the step did not touch stays.
      PutBackBits(now, step->before.stats[field], step->after.stats[field]);
    } else {
      PutBack(now, step->before.stats[field], step->after.stats[field]);
    }
  }
  // The base of a reverse iterator lies one element further on, so next(step).base() is the step
  // itself. It goes even when no value was put back.
  undo.erase(std::next(step).base());
  return true;
}

void FollowDeletion(PlayerUndo& undo, int player, int last) {
  // Erasing comes first: once renumbered, the moved player's steps would carry the deleted row's
  // number and be lost too.
  std::erase_if(undo, [&](const PlayerUndoStep& s) { return s.player == player; });
  for (PlayerUndoStep& s : undo)
    if (s.player == last) s.player = player;
}

}  // namespace velk
