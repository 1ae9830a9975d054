#include "roster/player_match.h"

#include <functional>

namespace velk {

namespace {

struct Matching {
  const PlayerRoster& before;
  const PlayerRoster& after;
  std::vector<int> match;   // after row to before row
  std::vector<bool> taken;  // before rows matched
  std::vector<int> openAfter, openBefore;

  void Pair(int a, int b) {
    match[a] = b;
    taken[b] = true;
  }

  // Pairs the open rows that `same` holds for, the same row first.
  void PairOpen(const std::function<bool(int a, int b)>& same) {
    for (const int a : openAfter)
      if (match[a] == 0 && a <= before.playerCount && !taken[a] && same(a, a)) Pair(a, a);
    for (const int a : openAfter)
      for (size_t i = 0; match[a] == 0 && i < openBefore.size(); ++i)
        if (!taken[openBefore[i]] && same(a, openBefore[i])) Pair(a, openBefore[i]);
  }
};

}  // namespace

std::vector<int> MatchPlayers(const PlayerRoster& before, const PlayerRoster& after) {
  Matching m{
      before, after, std::vector<int>(after.playerCount + 1, 0), std::vector<bool>(before.playerCount + 1, false),
      {},     {}};
  const auto text = [](const PlayerRoster& r, int row, int field) -> const std::string& {
    return r.playerText[row][field];
  };
  // Most rows stay where they were: only the others are searched.
  for (int a = 1; a <= after.playerCount; ++a) {
    if (a <= before.playerCount && text(after, a, RealName) == text(before, a, RealName) &&
        text(after, a, Alias) == text(before, a, Alias)) {
      m.Pair(a, a);
    } else {
      m.openAfter.push_back(a);
    }
  }
  for (int b = 1; b <= before.playerCount; ++b)
    if (!m.taken[b]) m.openBefore.push_back(b);
  if (m.openAfter.empty() || m.openBefore.empty()) return m.match;
  const auto same = [&](int field) {
    return [&, field](int a, int b) { return text(after, a, field) == text(before, b, field); };
  };
  m.PairOpen([&](int a, int b) { return same(RealName)(a, b) && same(Alias)(a, b); });
  m.PairOpen(same(RealName));
  m.PairOpen(same(Alias));
  return m.match;
}

}  // namespace velk
