#include "roster/player_editor.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "door/play_as.h"
#include "recordfile/number_text.h"
#include "roster/delete_player.h"
#include "roster/player_editor_rows.h"

namespace velk {
namespace {

constexpr int ValueColumn = 23;
constexpr int TextBlankWidth = 23;
constexpr int NumberBlankWidth = 13;
constexpr int BrowseRetries = 4;
constexpr int64_t DeadOwiesMargin = 5000;
constexpr int32_t PlayerFightsWrap = 6;
constexpr int32_t Int32Max = std::numeric_limits<int32_t>::max();

// Computer players and players marked by the game are skipped by the arrows.
bool HiddenFromBrowsing(const Program& p, int player) {
  const PlayerRoster& r = p.roster;
  if ((r.playerStats[player][StatusFlags] & BrowseHidden) != 0) return true;
  const std::string& alias = r.playerText[player][Alias];
  for (int i = 1; i <= 3; ++i) {
    if (alias == p.settings.compPlayNames[i]) return true;
  }
  return false;
}

// One step through the roster in `direction` (+1 or -1), wrapping at both
// ends; hidden players are passed over, a few at most. With no players there
// is nowhere to go: the editor stays on the empty row 1, so neither direction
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
  for (int i = 0; i < BrowseRetries; ++i) {
    if (HiddenFromBrowsing(p, r.currentPlayer)) step();
  }
}

// Blanks the old value at its row and reads the answer in its place.
std::string AskAt(Program& p, int row, int blanks) {
  Console& c = p.console;
  c.MoveCursor(row, ValueColumn);
  c.PrintText(std::string(blanks, ' '));
  c.NewLine();
  c.SetColor(15);
  c.MoveCursor(row, ValueColumn);
  return c.PromptLine("");
}

void EditText(Program& p, int field, int row) {
  std::string answer = AskAt(p, row, TextBlankWidth);
  if (!answer.empty()) p.roster.playerText[p.roster.currentPlayer][field] = answer;
}

// Only values above 0 are taken, rounded down; a value beyond the 32-bit
// range is held at the largest one instead of overflowing.
void EditNumber(Program& p, int field, int row) {
  double value = TextToNumber(AskAt(p, row, NumberBlankWidth));
  if (!(value > 0)) return;
  double whole = std::floor(value);
  p.roster.playerStats[p.roster.currentPlayer][field] =
      whole >= static_cast<double>(Int32Max) ? Int32Max : static_cast<int32_t>(whole);
}

void ToggleOwies(Program& p) {
  auto& stats = p.roster.playerStats[p.roster.currentPlayer];
  if (stats[Owies] > 0) {
    stats[Owies] = 0;
  } else {
    int64_t dead = static_cast<int64_t>(stats[MaxOwies]) + DeadOwiesMargin;
    stats[Owies] = dead > Int32Max ? Int32Max : static_cast<int32_t>(dead);
  }
}

void WrapPlayerFights(Program& p) {
  int32_t& fights = p.roster.playerStats[p.roster.currentPlayer][PlayerFights];
  if (fights == PlayerFightsWrap) fights = 0;
}

// Runs the command of a row's key.
void RunRowCommand(Program& p, const EditorRow& row) {
  PlayerRoster& r = p.roster;
  auto& stats = r.playerStats[r.currentPlayer];
  const bool dead = r.IsDead(r.currentPlayer);
  switch (row.kind) {
    case RowKind::Text:
      EditText(p, row.field, ScreenRowOf(row, dead));
      break;
    case RowKind::Number:
      EditNumber(p, row.field, ScreenRowOf(row, dead));
      break;
    case RowKind::Owies:
      ToggleOwies(p);
      break;
    case RowKind::PlayedToday:
      if (dead) stats[row.field] ^= row.bit;
      break;
    case RowKind::Counter:
      // Held at the largest value rather than overflowing.
      if (stats[row.field] < Int32Max) ++stats[row.field];
      break;
    case RowKind::Flag:
      stats[row.field] ^= row.bit;
      break;
    case RowKind::Command:
      if (row.letter == 'P') PlayAsCurrentPlayer(p);
      break;
  }
}

}  // namespace

void RunPlayerEditor(Program& p) {
  Console& c = p.console;
  PlayerRoster& r = p.roster;
  // Row N+1 is the empty player shown when there are no players.
  if (r.currentPlayer < 1 || r.currentPlayer > (r.playerCount > 0 ? r.playerCount : 1)) r.currentPlayer = 1;
  p.flags.changesPending = 1;
  p.flags.playersDirty = 1;
  for (;;) {
    DrawPlayerEditor(p);
    // Commands may read further keys of their own; only this one is the
    // editor's.
    const std::string key = c.WaitKey();
    // A two-byte key is an arrow or nothing: it never stands for a letter.
    const Arrow arrow = ArrowOf(key);
    const EditorRow* row = key.size() == 1 ? EditorRowOfKey(key[0]) : nullptr;
    if (arrow == Arrow::Right) {
      Browse(p, +1);
    } else if (arrow == Arrow::Left) {
      Browse(p, -1);
    } else if (row != nullptr && row->letter == '!') {
      WrapPlayerFights(p);
      DeletePlayer(p);
      continue;
    } else if (row != nullptr) {
      RunRowCommand(p, *row);
    }

    WrapPlayerFights(p);
    if (key == "Q") {
      r.currentPlayer = 1;
      return;
    }
  }
}

}  // namespace velk
