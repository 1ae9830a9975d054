/*
 * Moves through the roster for the player editor and the player list. Browse changes the roster's
 * current player itself, while the paging, finding and number functions return a row and leave
 * going there to the caller. Both prompts return the row they were given when the answer leads
 * nowhere, so their result can be assigned without a check.
 */
#include "roster/player_navigation.h"

#include <algorithm>
#include <cmath>

#include "base/number_text.h"
#include "roster/hidden_player.h"

namespace velk {

namespace {

constexpr int BrowseRetries = 4;
constexpr int QuestionColor = 14;
constexpr int RefusalColor = 12;

// Only the field is raised to upper case here, so upperText must already have been through
// UpperKey.
bool Holds(const std::string& field, const std::string& upperText) {
  return UpperKey(field).find(upperText) != std::string::npos;
}

}  // namespace

void SayAndWait(Console& c, const std::string& message) {
  c.SetColor(RefusalColor);
  c.PrintText(message);
  c.NewLine();
  c.WaitKey();
}

bool HiddenFromBrowsing(const Program& p, int player) { return HiddenPlayer(p.roster, player, p.settings); }

// With no players the editor stays on the empty row 1, so neither direction
// can reach row 0 or wrap below it.
void Browse(Program& p, int direction) {
  PlayerRoster& r = p.roster;
  if (r.playerCount < 1) return;
  auto step = [&] {
    r.currentPlayer += direction;
    if (r.currentPlayer > r.playerCount) r.currentPlayer = 1;
    if (r.currentPlayer < 1) r.currentPlayer = r.playerCount;
  };
  step();
  // Up to four further steps, so one arrow may still end on a hidden player; the limit ends the
  // search when all are hidden.
  for (int i = 0; i < BrowseRetries; ++i) {
    if (HiddenFromBrowsing(p, r.currentPlayer)) step();
  }
}

int PageTarget(const PlayerRoster& r, int player, PageKey key, int pageSize) {
  if (r.playerCount < 1) return player;
  switch (key) {
    case PageKey::Home:
      return 1;
    case PageKey::End:
      return r.playerCount;
    case PageKey::PageUp:
      return std::max(1, player - pageSize);
    case PageKey::PageDown:
      return std::min(r.playerCount, player + pageSize);
    case PageKey::None:
      break;
  }
  return player;
}

int FindPlayer(const PlayerRoster& r, int from, std::string_view text) {
  const std::string upperText = UpperKey(text);
  for (int step = 1; step <= r.playerCount; ++step) {
    // The remainder counts from zero, the rows from 1: from 3 of 5 the order is 4, 5, 1, 2, 3.
    // With no players the loop does not run, so nothing is divided by zero.
    const int player = (from - 1 + step) % r.playerCount + 1;
    const auto& fields = r.playerText[player];
    if (Holds(fields[Alias], upperText) || Holds(fields[RealName], upperText)) return player;
  }
  return 0;
}

int FindFromPrompt(Program& p, int from) {
  Console& c = p.console;
  c.SetColor(QuestionColor);
  const std::string answer = c.PromptLine("Find: ");
  if (!answer.empty()) p.lastSearch = answer;
  if (p.lastSearch.empty()) return from;
  if (const int found = FindPlayer(p.roster, from, p.lastSearch)) return found;
  SayAndWait(c, "Not found");
  return from;
}

int GoToFromPrompt(Program& p, int from) {
  Console& c = p.console;
  c.SetColor(QuestionColor);
  const std::string answer = c.PromptLine("Player number: ");
  if (answer.empty()) return from;
  const double number = TextToNumber(answer);
  // The range is tested before the cast, so only a whole number that fits an int is converted; 2.5
  // is refused.
  if (number >= 1 && number <= p.roster.playerCount && number == std::floor(number)) return static_cast<int>(number);
  SayAndWait(c, "There is no player " + answer + ".");
  return from;
}

}  // namespace velk
