#include "roster/delete_player.h"

namespace velk {

void DeletePlayer(Program& p) {
  Console& c = p.console;
  PlayerRoster& r = p.roster;
  c.SetColor(12);
  c.PrintText("Are you sure you want to delete ");
  c.SetColor(14);
  c.PrintText(r.playerText[r.currentPlayer][RealName]);
  c.SetColor(12);
  c.PrintText("? (y/N)");
  c.NewLine();
  if (c.WaitKey() != "Y") return;
  // The empty player shown when there are no players is not a player of the
  // file: there is nothing to remove and no messages to purge.
  if (r.playerCount < 1) return;

  // Only the roster in memory changes; the save writes player.dat and then
  // purges the messages of every player deleted, so a run left without
  // saving leaves both files as they were.
  r.deleted.push_back({r.fileRow[r.currentPlayer], r.playerText[r.currentPlayer][Alias]});
  r.RemovePlayer(r.currentPlayer);
  r.currentPlayer = 1;
  if (r.playerCount == 0) {
    // Row 1 is now the empty player the editor shows, not the one deleted.
    r.playerText[1] = {};
    r.playerStats[1] = {};
  }
}

}  // namespace velk
