#pragma once
// The player roster merged three ways (program/merge.h). Players are matched
// by row as long as the row's real name is the one that was read, otherwise
// by real name. Fields merge one by one, StatusFlags bit by bit. Players the
// other program added are kept; the sysop's deletions are applied. A player
// the sysop changed or deleted who cannot be matched is reported and left as
// the disk has it. Questions name a field by its label (program/player_fields.h).
#include "program/merge.h"
#include "program/player_roster.h"

namespace velk {

// `edited` is the roster in memory, whose fileRow and deleted refer to
// `base`. It becomes the merged roster; then its fileRow and deleted refer
// to `disk` (deleted holds only the deletions that could be applied), and
// currentPlayer is the same player where it still exists. Each value of
// edited's that the merge replaces with the disk's is added to `fromGame`;
// a conflict over one of them is not asked: the disk's stands.
MergeReport MergeRoster(const PlayerRoster& base, PlayerRoster& edited, const PlayerRoster& disk,
                        const AskKeepOurs& ask, GameValues& fromGame);

// Points each row of `r` at the row of `file` that holds the same player:
// the same row when its real name is the same, otherwise the first row not
// taken with that real name, otherwise none (0). With `deletions`, the rows
// of `file` left over become r's deletions; without, r has none.
void MatchRows(PlayerRoster& r, const PlayerRoster& file, bool deletions);

}  // namespace velk
