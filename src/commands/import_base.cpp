#include "commands/import_base.h"

#include "roster/player_match.h"
#include "roster/roster_merge.h"

namespace velk {

namespace {

int ChangedValues(const PlayerRoster& base, int b, const PlayerRoster& file, int f) {
  int changed = 0;
  for (int field = 1; field <= PlayerTextFields; ++field)
    changed += base.playerText[b][field] != file.playerText[f][field];
  for (int field = 1; field <= PlayerStatFields; ++field)
    changed += base.playerStats[b][field] != file.playerStats[f][field];
  return changed;
}

}  // namespace

BaseMerge MergeImportWithBase(const std::vector<PlayerRow>& base, const std::vector<PlayerRow>& file,
                              const PlayerRoster& disk, Settle settle) {
  BaseMerge result;
  const PlayerRoster from = RosterOf(base);
  // The edits, as the editor would hold them after editing BASE into FILE.
  PlayerRoster edited = RosterOf(file);
  const std::vector<int> match = MatchPlayers(from, edited);
  std::vector<bool> kept(from.playerCount + 1, false);
  for (int f = 1; f <= edited.playerCount; ++f) {
    edited.fileRow[f] = match[f];
    if (match[f] == 0) {
      ++result.addedPlayers;
      continue;
    }
    kept[match[f]] = true;
    result.changedValues += ChangedValues(from, match[f], edited, f);
  }
  for (int b = 1; b <= from.playerCount; ++b) {
    if (kept[b]) continue;
    edited.deleted.push_back({b, from.playerText[b][Alias]});
    ++result.deletedPlayers;
  }
  // Every value the import gives is the sysop's: none came from the game.
  GameValues fromGame;
  result.report = MergeRoster(
      from, edited, disk,
      [&](const Conflict& c) {
        if (settle == Settle::Ask) result.conflicts.push_back(c);
        return settle == Settle::Ours;
      },
      fromGame);
  result.roster = std::move(edited);
  return result;
}

}  // namespace velk
