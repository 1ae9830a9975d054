#include "roster/player_editor.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "base/number_text.h"
#include "console/help_page.h"
#include "roster/delete_player.h"
#include "roster/play_as.h"
#include "roster/player_editor_rows.h"
#include "roster/player_list.h"
#include "roster/player_navigation.h"
#include "roster/player_undo.h"

namespace velk {
namespace {

constexpr int ValueColumn = 23;
constexpr int TextBlankWidth = 23;
constexpr int NumberBlankWidth = 13;
constexpr int PageSize = 10;
constexpr int64_t DeadOwiesMargin = 5000;
constexpr int32_t PlayerFightsWrap = 6;
constexpr int32_t Int32Max = std::numeric_limits<int32_t>::max();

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

// The current player's values as the screen shows them after any key: a 6
// of player fights is a 0 already, so that wrapping it is no change to undo.
PlayerValues ValuesShown(const Program& p) {
  PlayerValues values = ValuesOf(p.roster, p.roster.currentPlayer);
  if (values.stats[PlayerFights] == PlayerFightsWrap) values.stats[PlayerFights] = 0;
  return values;
}

void UndoOnScreen(Program& p) {
  if (!UndoPlayerChange(p.playerUndo, p.roster, p.roster.currentPlayer)) SayAndWait(p.console, "Nothing to undo");
}

// Key !: the undo steps go with the deleted player, and follow the last
// player into its row.
void DeleteAndFollow(Program& p) {
  PlayerRoster& r = p.roster;
  const int player = r.currentPlayer;
  const int last = r.playerCount;
  DeletePlayer(p);
  if (r.playerCount < last) FollowDeletion(p.playerUndo, player, last);
}

constexpr HelpEntry PlayerEditorHelp[] = {
    {"Left, Right", "previous / next player, passing over hidden players"},
    {"Home, End", "first / last player"},
    {"PgUp, PgDn", "10 players back / on"},
    {"/", "find a player by alias or real name (nothing typed: find again)"},
    {"#", "go to a player by number"},
    {"L", "list of all players"},
    {"A, B, C", "type the alias, weapon name or armour name"},
    {"E to J", "type experience, pebbles, max. owies, strength, defence, fights"},
    {"K", "heal a wounded player, or make an unhurt one dead"},
    {"M", "player fights, one more each press: 0 to 5, then 0 again"},
    {"N, O", "switch In the Inn, Have thundex"},
    {"T", "switch Played today (only while the player is dead)"},
    {"!", "delete the player (asks first)"},
    {"U", "undo the last change to this player, one step at a time"},
    {"P", "play VELK as this player (asks first)"},
    {"Q", "back to the main menu"},
    {"F1, ?", "this help"},
};

// The keys that move to another player: the arrows, paging, find, go to and
// the list. False for any other key.
bool MoveByKey(Program& p, const std::string& key) {
  PlayerRoster& r = p.roster;
  const Arrow arrow = ArrowOf(key);
  const PageKey page = PageKeyOf(key);
  if (arrow == Arrow::Right || arrow == Arrow::Left) {
    Browse(p, arrow == Arrow::Right ? +1 : -1);
  } else if (page != PageKey::None) {
    r.currentPlayer = PageTarget(r, r.currentPlayer, page, PageSize);
  } else if (key == "/") {
    r.currentPlayer = FindFromPrompt(p, r.currentPlayer);
  } else if (key == "#") {
    r.currentPlayer = GoToFromPrompt(p, r.currentPlayer);
  } else if (key == "L") {
    if (const int chosen = ChooseFromPlayerList(p)) r.currentPlayer = chosen;
  } else {
    return false;
  }
  return true;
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

// Runs the command of a key that does not move, keeping what an edit
// changed for the undo. True after a deletion, whose screen is drawn at once
// (the player fights of the deleted player were wrapped before it).
bool RunCommandKey(Program& p, const std::string& key, const EditorRow* row) {
  if (key == "U") {
    UndoOnScreen(p);
  } else if (row != nullptr && row->letter == '!') {
    WrapPlayerFights(p);
    DeleteAndFollow(p);
    return true;
  } else if (row != nullptr && row->kind == RowKind::Command) {
    // Play-as: what its save takes from disk is no change of the sysop's.
    RunRowCommand(p, *row);
  } else if (row != nullptr) {
    const PlayerValues before = ValuesShown(p);
    RunRowCommand(p, *row);
    WrapPlayerFights(p);
    RecordPlayerChange(p.playerUndo, p.roster, p.roster.currentPlayer, before);
  }
  return false;
}

}  // namespace

void RunPlayerEditor(Program& p) {
  Console& c = p.console;
  PlayerRoster& r = p.roster;
  // Row N+1 is the empty player shown when there are no players.
  if (r.currentPlayer < 1 || r.currentPlayer > (r.playerCount > 0 ? r.playerCount : 1)) r.currentPlayer = 1;
  p.flags.changesPending = true;
  p.flags.playersDirty = true;
  for (;;) {
    DrawPlayerEditor(p);
    // Commands may read further keys of their own; only this one is the
    // editor's.
    const std::string key = c.WaitKey();
    // Help leaves everything as it was, the player fights included.
    if (IsHelpKey(key)) {
      ShowHelp(c, std::string(PlayerEditorTitle) + " Help", PlayerEditorHelp);
      continue;
    }
    // A two-byte key moves or does nothing: it never stands for a letter.
    const EditorRow* row = key.size() == 1 ? EditorRowOfKey(key[0]) : nullptr;
    if (!MoveByKey(p, key) && RunCommandKey(p, key, row)) continue;

    WrapPlayerFights(p);
    if (key == "Q") {
      r.currentPlayer = 1;
      return;
    }
  }
}

}  // namespace velk
