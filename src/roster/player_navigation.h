#pragma once
// Ways through the roster shared by the player editor and the player list:
// the arrows' browsing, paging, finding by name and going to a number.
#include <string>
#include <string_view>

#include "console/console.h"
#include "program/program.h"

namespace velk {

// Computer players and players marked by the game are passed over by the
// arrows (and shown as hidden in the list).
bool HiddenFromBrowsing(const Program& p, int player);

// One arrow step (+1 or -1) from the current player, wrapping at both ends
// and passing over a few hidden players at most.
void Browse(Program& p, int direction);

// Where a paging key leads from `player`: Home the first player, End the
// last, Page Up / Page Down `pageSize` players back / on, stopping at the
// ends. With no players there is nowhere to go.
int PageTarget(const PlayerRoster& r, int player, PageKey key, int pageSize);

// The first player after `from`, wrapping round to `from` itself, whose alias
// or real name holds `text` without regard to letter case; 0 for none.
int FindPlayer(const PlayerRoster& r, int from, std::string_view text);

// A message below the screen that stays until a key is pressed; the key
// does nothing else.
void SayAndWait(Console& c, const std::string& message);

// Asks "Find: " at the cursor and returns the player found after `from`. An
// empty answer repeats the last search; without a match "Not found" is
// shown until a key is pressed and `from` is returned.
int FindFromPrompt(Program& p, int from);

// Asks for a player number at the cursor and returns it; an empty answer
// returns `from`, and so does a number with no player, after saying so.
int GoToFromPrompt(Program& p, int from);

}  // namespace velk
