// For transitions between the editor's screens on TERM=ansi (code page
// 437, 80x25): the bytes the renderer sends, next to the fewest that a
// search over the ANSI.SYS sequences finds for the same change. The search
// paints rows top to bottom and each row left to right, choosing for every
// cell to leave it, write it (after a cursor position, a relative move, CR
// or LF, and combined SGR parameters as needed) or erase the rest of the row,
// with or without clearing the screen first; it starts from the cursor and
// the attributes the renderer left, and ends with the cursor where the frame
// wants it. It is an estimate of the shortest, not a proof: it never saves
// and restores the cursor and never paints rows out of order.
//
// Usage: ansi_shortest GAME_DIR (its files are read from a scratch copy)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "console/charset.h"
#include "console/renderer.h"
#include "console/screen_frame.h"
#include "console/terminal_caps.h"
#include "program/player_roster.h"
#include "roster/player_editor.h"
#include "roster/player_file.h"
#include "roster/player_list.h"
#include "shell/main_menu.h"
#include "shell/startup.h"
#include "support/test_support.h"

namespace velk {
namespace {

constexpr int Rows = 25;
constexpr int Columns = 80;
constexpr int Unknown = Columns;  // the cursor after a write in the last column
constexpr long Infinite = std::numeric_limits<long>::max() / 4;

struct Pen {
  int fg = 7, bg = 0;
  bool bold = false, blink = false;
  auto operator<=>(const Pen&) const = default;
};

int Digits(int n) { return n >= 10 ? 2 : 1; }

// ESC [ parameters m, for going from pen a to pen b.
int SgrCost(const Pen& a, const Pen& b) {
  if (a == b) return 0;
  auto cost = [](const std::vector<int>& lengths) {
    int total = 3;
    for (size_t i = 0; i < lengths.size(); ++i) total += lengths[i] + (i > 0 ? 1 : 0);
    return total;
  };
  std::vector<int> reset{1};
  if (b.bold) reset.push_back(1);
  if (b.blink) reset.push_back(1);
  if (b.fg != 7) reset.push_back(2);
  if (b.bg != 0) reset.push_back(2);
  int best = cost(reset);
  if ((!a.bold || b.bold) && (!a.blink || b.blink)) {
    std::vector<int> change;
    if (b.bold && !a.bold) change.push_back(1);
    if (b.blink && !a.blink) change.push_back(1);
    if (b.fg != a.fg) change.push_back(2);
    if (b.bg != a.bg) change.push_back(2);
    best = std::min(best, cost(change));
  }
  return best;
}

int Position(int r, int c) {
  if (c == 0) return r == 0 ? 3 : 3 + Digits(r + 1);
  return 4 + Digits(r + 1) + Digits(c + 1);
}

int Counted(int n) { return n == 1 ? 3 : 3 + Digits(n); }

// From column k to column j of the same row (k may be Unknown).
int Horizontal(int r, int k, int j) {
  if (k == j) return 0;
  int best = Position(r, j);
  if (k == Unknown) return best;
  best = std::min(best, Counted(std::abs(j - k)));
  if (j == 0) best = std::min(best, 1);
  if (j > 0 && k != 0) best = std::min(best, 1 + Counted(j));
  return best;
}

// From (fromRow, k) to (r, j): a position, or a vertical move (LF or a
// counted one) and then a horizontal one.
int Move(int fromRow, int k, int r, int j) {
  if (fromRow == r) return Horizontal(r, k, j);
  const int best = Position(r, j);
  if (k == Unknown) return best;
  const int d = r - fromRow;
  const int vertical = d > 0 ? std::min(d, Counted(d)) : Counted(-d);
  return std::min(best, vertical + Horizontal(r, k, j));
}

using Look = Renderer::Look;

struct State {
  int row, column;
  Pen pen;
  auto operator<=>(const State&) const = default;
};

bool Fits(const Pen& p, const Look& want) {
  if (want.blank) return p.bg == want.background;
  return p.fg == want.foreground && p.bg == want.background && p.bold == want.bold && p.blink == want.blink;
}

long Search(const std::vector<Look>& shownAtStart, const std::vector<Look>& want, std::map<State, long> states,
            const std::vector<Pen>& pens, int cursorRow, int cursorColumn) {
  std::vector<Look> shown = shownAtStart;
  for (int r = 0; r < Rows; ++r) {
    auto at = [&](int c) { return static_cast<size_t>(r * Columns + c); };
    auto correct = [&](int c) { return shown[at(c)] == want[at(c)] || (r == Rows - 1 && c == Columns - 1); };
    bool changed = false;
    for (int c = 0; c < Columns; ++c) changed = changed || !correct(c);
    if (!changed) continue;
    // Arriving in this row at column j with pen p.
    std::vector<std::vector<long>> entry(pens.size(), std::vector<long>(Columns, Infinite));
    for (const auto& [s, cost] : states)
      for (size_t p = 0; p < pens.size(); ++p)
        if (pens[p] == s.pen)
          for (int j = 0; j < Columns; ++j) entry[p][j] = std::min(entry[p][j], cost + Move(s.row, s.column, r, j));
    // Within the row: [column of the cursor, or Unknown][pen]; "out" while
    // nothing of the row is written yet.
    std::vector<std::vector<long>> dp(Columns + 1, std::vector<long>(pens.size(), Infinite));
    std::vector<std::vector<long>> done(Columns + 1, std::vector<long>(pens.size(), Infinite));
    bool out = true;
    for (int j = 0; j < Columns; ++j) {
      std::vector<std::vector<long>> next(Columns + 1, std::vector<long>(pens.size(), Infinite));
      const Look& w = want[at(j)];
      // The rest of the row blank in one background: erase line.
      bool blankTail = true;
      for (int c = j; c < Columns && blankTail; ++c)
        blankTail = want[at(c)].blank && want[at(c)].background == w.background;
      for (size_t p = 0; p < pens.size(); ++p) {
        // The cost of having the cursor at j with pen p.
        long here = out ? entry[p][j] : Infinite;
        for (int k = 0; k <= Columns; ++k)
          if (dp[k][p] < Infinite) here = std::min(here, dp[k][p] + Horizontal(r, k, j));
        if (correct(j)) {
          for (int k = 0; k <= Columns; ++k) next[k][p] = std::min(next[k][p], dp[k][p]);
        }
        if (here >= Infinite) continue;
        for (size_t q = 0; q < pens.size(); ++q) {
          if (blankTail && pens[q].bg == w.background)
            done[j][q] = std::min(done[j][q], here + SgrCost(pens[p], pens[q]) + 3);
          if (!(r == Rows - 1 && j == Columns - 1) && Fits(pens[q], w)) {
            const int after = j + 1 < Columns ? j + 1 : Unknown;
            next[after][q] = std::min(next[after][q], here + SgrCost(pens[p], pens[q]) + 1);
          }
        }
      }
      out = out && correct(j);
      dp = std::move(next);
    }
    std::map<State, long> after;
    for (int k = 0; k <= Columns; ++k)
      for (size_t p = 0; p < pens.size(); ++p) {
        const long cost = std::min(dp[k][p], done[k][p]);
        if (cost < Infinite) {
          State s{r, k, pens[p]};
          auto [it, fresh] = after.emplace(s, cost);
          if (!fresh) it->second = std::min(it->second, cost);
        }
      }
    states = std::move(after);
    for (int c = 0; c < Columns; ++c) shown[at(c)] = want[at(c)];
  }
  long best = Infinite;
  for (const auto& [s, cost] : states) best = std::min(best, cost + Move(s.row, s.column, cursorRow, cursorColumn));
  return best;
}

// The pen the renderer's bytes leave.
Pen PenAfter(const std::string& bytes, Pen pen) {
  for (size_t i = 0; (i = bytes.find("\x1b[", i)) != std::string::npos; i += 2) {
    size_t end = i + 2;
    while (end < bytes.size() && ((bytes[end] >= '0' && bytes[end] <= '9') || bytes[end] == ';')) ++end;
    if (end >= bytes.size() || bytes[end] != 'm') continue;
    std::string params = bytes.substr(i + 2, end - i - 2);
    size_t at = 0;
    for (;;) {
      const size_t stop = std::min(params.find(';', at), params.size());
      const int v = stop > at ? std::stoi(params.substr(at, stop - at)) : 0;
      if (v == 0) pen = Pen{};
      if (v == 1) pen.bold = true;
      if (v == 5) pen.blink = true;
      if (v >= 30 && v <= 37) pen.fg = v - 30;
      if (v >= 40 && v <= 47) pen.bg = v - 40;
      if (stop >= params.size()) break;
      at = stop + 1;
    }
  }
  return pen;
}

void Compare(const char* label, const Screen& from, const Screen& to) {
  std::string note;
  const TerminalCaps caps = DescribeTerminal("ansi", note);
  const Charset set = Cp437Charset();
  Renderer renderer(caps, set);
  renderer.SetTerminalSize(Rows, Columns);
  const Frame a = ScreenFrame(from, Rows), b = ScreenFrame(to, Rows);
  const std::string first = renderer.Render(a);
  const std::string ours = renderer.Render(b);
  std::vector<Look> shown, want;
  for (const Cell& c : a.cells) shown.push_back(renderer.LookOf(c));
  for (const Cell& c : b.cells) want.push_back(renderer.LookOf(c));
  const Pen start = PenAfter(first, Pen{});
  // Every pen the target uses, the one at the start, and each of them with
  // any background a blank of the target has.
  std::vector<Pen> pens{start};
  auto add = [&](const Pen& p) {
    if (std::find(pens.begin(), pens.end(), p) == pens.end()) pens.push_back(p);
  };
  for (const Look& l : want)
    if (!l.blank) add(Pen{l.foreground, l.background, l.bold, l.blink});
  for (size_t n = pens.size(), i = 0; i < n; ++i)
    for (const Look& l : want)
      if (l.blank) add(Pen{pens[i].fg, l.background, pens[i].bold, pens[i].blink});
  long best = Search(shown, want, {{State{a.cursorRow, a.cursorColumn, start}, 0}}, pens, b.cursorRow, b.cursorColumn);
  // Or clear the screen first, in any background.
  for (const Pen& p : pens) {
    Look cleared = renderer.LookOf(Cell{' ', 0x07});
    cleared.background = static_cast<int8_t>(p.bg);
    const std::vector<Look> blank(shown.size(), cleared);
    best = std::min(best,
                    Search(blank, want, {{State{0, 0, p}, SgrCost(start, p) + 7}}, pens, b.cursorRow, b.cursorColumn));
  }
  std::printf("  %-44s %5zu B   search %5ld B   %.2fx\n", label, ours.size(), best,
              static_cast<double>(ours.size()) / static_cast<double>(best));
}

}  // namespace
}  // namespace velk

int main(int argc, char** argv) {
  using namespace velk;
  if (argc != 2) {
    std::fprintf(stderr, "usage: ansi_shortest GAME_DIR\n");
    return 2;
  }
  test::Harness h;
  for (const auto& entry : std::filesystem::directory_iterator(argv[1]))
    std::filesystem::copy(entry.path(), h.base / entry.path().filename());
  Program& p = h.program;
  LoadSettings(p);
  LoadRoster(p);
  auto shot = [&](const std::function<void()>& draw) {
    draw();
    return h.console.screen;
  };
  std::printf("TERM=ansi, code page 437, 80x25\n");
  const Screen menu = shot([&] { DrawMainMenu(p); });
  p.settings.fossilEnabled = p.settings.fossilEnabled == 0 ? 1 : 0;
  Compare("main menu, F (one value changes)", menu, shot([&] { DrawMainMenu(p); }));
  p.roster.currentPlayer = 1;
  const Screen first = shot([&] { DrawPlayerEditor(p); });
  p.roster.playerStats[1][PlayerFights] += 1;
  Compare("player editor, M (one value changes)", first, shot([&] { DrawPlayerEditor(p); }));
  p.roster.playerStats[1][PlayerFights] -= 1;
  p.roster.currentPlayer = 2;
  const Screen second = shot([&] { DrawPlayerEditor(p); });
  Compare("player editor, next player", first, second);
  Compare("player editor, back", second, first);
  p.roster.currentPlayer = p.roster.playerCount;
  Compare("player editor, last player", first, shot([&] { DrawPlayerEditor(p); }));
  const Screen list = shot([&] { DrawPlayerList(p, 2, 1); });
  Compare("player list, the mark up one row", list, shot([&] { DrawPlayerList(p, 1, 1); }));
  return 0;
}
