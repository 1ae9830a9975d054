#pragma once
// The rule by which a player is hidden from browsing, for the editor's arrow
// keys and the player list, and for what is published of the roster.
#include <string>

#include "program/player_roster.h"
#include "program/settings.h"

namespace velk {

// Computer players (an alias equal, byte for byte, to a name of
// compplay.dat) and players the game marks with BrowseHidden.
inline bool HiddenPlayer(const PlayerRoster& r, int player, const Settings& s) {
  if ((r.playerStats[player][StatusFlags] & BrowseHidden) != 0) return true;
  const std::string& alias = r.playerText[player][Alias];
  for (int i = 1; i <= 3; ++i) {
    if (alias == s.compPlayNames[i]) return true;
  }
  return false;
}

}  // namespace velk
