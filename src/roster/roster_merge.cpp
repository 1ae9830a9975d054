#include "roster/roster_merge.h"

#include <string>

#include "program/player_fields.h"

namespace velk {

namespace {

constexpr size_t NameWidth = 30;

const char* YesNo(bool on) { return on ? "Yes" : "No"; }

// Pairs each row of the base with the disk row of the same real name, or 0
// (the merge's own pairing; roster/player_match's pairs the log's records).
std::vector<int> MatchByRealName(const PlayerRoster& base, const PlayerRoster& disk) {
  std::vector<int> match(base.playerCount + 1, 0);
  std::vector<bool> taken(disk.playerCount + 1, false);
  for (int row = 1; row <= base.playerCount; ++row) {
    if (row <= disk.playerCount && disk.playerText[row][RealName] == base.playerText[row][RealName]) {
      match[row] = row;
      taken[row] = true;
    }
  }
  for (int row = 1; row <= base.playerCount; ++row) {
    for (int d = 1; match[row] == 0 && d <= disk.playerCount; ++d) {
      if (!taken[d] && disk.playerText[d][RealName] == base.playerText[row][RealName]) {
        match[row] = d;
        taken[d] = true;
      }
    }
  }
  return match;
}

// The fields of edited row `e` merged into row `d` of `result` (a copy of
// the disk), against base row `b`. What edited's values become of the
// disk's is noted in `fromGame`.
void MergePlayer(const PlayerRoster& base, int b, const PlayerRoster& edited, int e, PlayerRoster& result, int d,
                 const AskKeepOurs& ask, GameValues& fromGame) {
  const std::string& who = base.playerText[b][RealName];
  const AskKeepOurs decide = [&](const Conflict& c) { return !TakenFromGame(fromGame, c) && ask(c); };
  auto note = [&](const std::string& field, const std::string& ours, const std::string& merged) {
    if (merged != ours) fromGame[{who, field}] = merged;
  };
  for (const PlayerField& field : PlayerFields()) {
    const int f = field.field;
    if (field.kind == FieldKind::Text) {
      std::string& value = result.playerText[d][f];
      value = MergeValue(base.playerText[b][f], edited.playerText[e][f], std::string(value), decide, [&] {
        return Conflict{who, field.label, edited.playerText[e][f], value};
      });
      note(field.label, edited.playerText[e][f], value);
      continue;
    }
    int32_t& value = result.playerStats[d][f];
    const int32_t was = base.playerStats[b][f], ours = edited.playerStats[e][f], theirs = value;
    if (field.kind == FieldKind::Number) {
      value = MergeValue(was, ours, theirs, decide, [&] {
        return Conflict{who, field.label, std::to_string(ours), std::to_string(theirs)};
      });
      note(field.label, std::to_string(ours), std::to_string(value));
      continue;
    }
    for (int i = 0; i < StatusBitCount; ++i) {
      const int32_t bit = StatusBit(i);
      const std::string label = StatusBitLabel(bit);
      const bool on = MergeValue<bool>(was & bit, ours & bit, theirs & bit, decide, [&] {
        return Conflict{who, label, YesNo(ours & bit), YesNo(theirs & bit)};
      });
      value = on ? (value | bit) : (value & ~bit);
      note(label, YesNo(ours & bit), YesNo(on));
    }
  }
}

}  // namespace

// Sets fileRow of each player to the row of `file` with the same real name, trying the equal row
// number first. It becomes 0 when no untaken row has the name, which MergeRoster takes as a player
// added here.
void MatchRows(PlayerRoster& r, const PlayerRoster& file, bool deletions) {
  std::vector<bool> taken(file.playerCount + 1, false);
  for (int row = 1; row <= r.playerCount; ++row) {
    const std::string& name = r.playerText[row][RealName];
    r.fileRow[row] = row <= file.playerCount && file.playerText[row][RealName] == name ? row : 0;
    if (r.fileRow[row] != 0) taken[row] = true;
  }
  for (int row = 1; row <= r.playerCount; ++row) {
    for (int f = 1; r.fileRow[row] == 0 && f <= file.playerCount; ++f) {
      if (!taken[f] && file.playerText[f][RealName] == r.playerText[row][RealName]) {
        r.fileRow[row] = f;
        taken[f] = true;
      }
    }
  }
  // The old list is dropped even when `deletions` is false, so a caller that still needs it must
  // move it out first, as MergeRosterLate does.
  r.deleted.clear();
  for (int f = 1; deletions && f <= file.playerCount; ++f)
    if (!taken[f]) r.deleted.push_back({f, file.playerText[f][Alias]});
}

MergeReport MergeRoster(const PlayerRoster& base, PlayerRoster& edited, const PlayerRoster& disk,
                        const AskKeepOurs& ask, GameValues& fromGame) {
  MergeReport report;
  const std::vector<int> match = MatchByRealName(base, disk);
  std::vector<bool> matched(disk.playerCount + 1, false);
  for (int b = 1; b <= base.playerCount; ++b) {
    if (match[b] != 0) {
      matched[match[b]] = true;
      // A player moved to another row counts as changed there too.
      if (match[b] != b || !SamePlayer(base, b, disk, match[b])) ++report.changedThere;
    } else {
      ++report.gone;
    }
  }
  for (int d = 1; d <= disk.playerCount; ++d)
    if (!matched[d]) ++report.added;

  PlayerRoster result = disk;
  result.currentPlayer = 0;
  for (int e = 1; e <= edited.playerCount; ++e) {
    const int b = edited.fileRow[e];
    if (b < 1 || b > base.playerCount) {
      // A player the file did not hold when it was read: added here.
      if (result.playerCount < MaxPlayers) {
        result.AppendPlayer(edited, e);
        if (e == edited.currentPlayer) result.currentPlayer = result.playerCount;
      } else {
        report.notes.push_back(Clipped(edited.playerText[e][RealName], NameWidth) +
                               " does not fit in player.dat: not saved.");
      }
    } else if (match[b] != 0) {
      MergePlayer(base, b, edited, e, result, match[b], ask, fromGame);
      if (e == edited.currentPlayer) result.currentPlayer = match[b];
    } else if (!SamePlayer(base, b, edited, e)) {
      report.notes.push_back(Clipped(edited.playerText[e][RealName], NameWidth) +
                             " is gone from player.dat on disk: your changes to it are not saved.");
    }
  }
  // Deletions last, as the editor makes them: the last player takes the
  // deleted one's row. rowOf follows every disk player to its row.
  std::vector<int> rowOf(disk.playerCount + 2);
  for (int d = 0; d < static_cast<int>(rowOf.size()); ++d) rowOf[d] = d;
  std::vector<PlayerDeletion> applied;
  for (const PlayerDeletion& deletion : edited.deleted) {
    const int b = deletion.fileRow;
    if (b == 0) {
      // No row of the file holds it (added here, or written out already):
      // only its messages are left to purge.
      applied.push_back(deletion);
      continue;
    }
    const int d = b >= 1 && b <= base.playerCount ? match[b] : 0;
    if (d == 0) {
      report.notes.push_back(Clipped(base.playerText[b][RealName], NameWidth) +
                             " is gone from player.dat on disk already.");
      continue;
    }
    const int row = rowOf[d], last = result.playerCount;
    const int moved = result.fileRow[last];
    result.RemovePlayer(row);
    rowOf[moved] = row;
    if (result.currentPlayer == last) result.currentPlayer = row;
    applied.push_back({d, deletion.alias});
  }
  if (result.currentPlayer < 1 || result.currentPlayer > result.playerCount) result.currentPlayer = 1;
  result.deleted = std::move(applied);
  edited = std::move(result);
  return report;
}

}  // namespace velk
