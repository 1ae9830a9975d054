#include "base/number_text.h"
#include "roster/player_editor.h"
#include "roster/player_editor_rows.h"

namespace velk {
namespace {

const char* YesNo(int32_t flags, int32_t bit) { return (flags & bit) != 0 ? "Yes" : "No"; }

// "     Played Today:    " with the T in the colour of a command letter.
void DrawPlayedTodayLabel(Console& c, const EditorRow& row) {
  const std::string label = RowLabel(row);
  const size_t letter = label.find(row.letter);
  c.SetColor(3);
  c.PrintText(std::string("     ").append(label.substr(0, letter)));
  c.SetColor(11);
  c.PrintText(label.substr(letter, 1));
  c.SetColor(3);
  c.PrintText(label.substr(letter + 1));
  c.SetColor(15);
}

void DrawRow(Console& c, const EditorRow& row, const PlayerRoster& r, int player) {
  const auto& text = r.playerText[player];
  const auto& stats = r.playerStats[player];
  if (row.kind == RowKind::PlayedToday) {
    DrawPlayedTodayLabel(c, row);
  } else {
    c.PrintMenuLine(std::string(1, row.letter), RowLabel(row));
  }
  switch (row.kind) {
    case RowKind::Text:
      c.PrintText(text[row.field]);
      break;
    case RowKind::Number:
    case RowKind::Counter:
      c.PrintNumber(stats[row.field], StatDigits);
      break;
    case RowKind::Owies:
      if (r.IsDead(player)) {
        c.SetColor(12);
        c.PrintText(" Dead");
      } else {
        c.PrintNumber(stats[row.field], StatDigits);
      }
      break;
    case RowKind::PlayedToday:
    case RowKind::Flag:
      c.PrintText(YesNo(stats[row.field], row.bit));
      break;
    case RowKind::Command:
      break;
  }
  c.NewLine();
}

}  // namespace

void DrawPlayerEditor(Program& p) {
  Console& c = p.console;
  const PlayerRoster& r = p.roster;
  const int player = r.currentPlayer;
  // Whether a dead player has played today decides whether the game lets
  // them back in, so that row is only offered while the player is dead.
  const bool dead = r.IsDead(player);

  c.BeginScreen(PlayerEditorTitle);
  c.NewLine();
  c.NewLine();
  c.SetColor(3);
  c.PrintText("  Player's real name: ");
  c.SetColor(15);
  c.PrintText(r.playerText[player][RealName]);
  c.NewLine();
  for (const EditorRow& row : PlayerEditorRows())
    if (RowShown(row, dead)) DrawRow(c, row, r, player);
  c.SetColor(13);
  c.PrintText("    Arrow keys move between players.  Q to Quit.");
  c.NewLine();
}

}  // namespace velk
