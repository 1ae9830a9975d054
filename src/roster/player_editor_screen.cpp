#include "recordfile/number_text.h"
#include "roster/player_editor.h"

namespace velk {
namespace {

const char* YesNo(int32_t flags, int32_t bit) { return (flags & bit) != 0 ? "Yes" : "No"; }

}  // namespace

// Every label is padded so that each value starts in column 23 (a number's
// sign position stands in column 22).
void DrawPlayerEditor(Program& p) {
  Console& c = p.console;
  const PlayerRoster& r = p.roster;
  const int player = r.currentPlayer;
  const auto& text = r.playerText[player];
  const auto& stats = r.playerStats[player];
  const bool dead = r.IsDead(player);

  c.BeginScreen("                   Velkmoor Player Editor");
  c.NewLine();
  c.NewLine();
  c.SetColor(3);
  c.PrintText("  Player's real name: ");
  c.SetColor(15);
  c.PrintText(text[RealName]);
  c.NewLine();

  auto textRow = [&](const char* letter, const char* label, int field) {
    c.PrintMenuLine(letter, label);
    c.PrintText(text[field]);
    c.NewLine();
  };
  auto numberRow = [&](const char* letter, const char* label, int field) {
    c.PrintMenuLine(letter, label);
    c.PrintNumber(stats[field], StatDigits);
    c.NewLine();
  };

  textRow("A", "Player's alias:  ", Alias);
  textRow("B", "Weapon name:     ", WeaponName);
  textRow("C", "Armour name:     ", ArmourName);
  numberRow("E", "Experience:     ", Experience);
  numberRow("F", "Pebbles in bank:", BankPebbles);
  numberRow("G", "Maximum owies:  ", MaxOwies);
  numberRow("H", "Strength:       ", Strength);
  numberRow("I", "Defence:        ", Defence);
  numberRow("J", "Forest fights:  ", ForestFights);

  c.PrintMenuLine("K", "Owies:          ");
  if (dead) {
    c.SetColor(12);
    c.PrintText(" Dead");
  } else {
    c.PrintNumber(stats[Owies], StatDigits);
  }
  c.NewLine();

  // Whether a dead player has played today decides whether the game lets
  // them back in, so it is only offered while the player is dead.
  if (dead) {
    c.SetColor(3);
    c.PrintText("     Played ");
    c.SetColor(11);
    c.PrintText("T");
    c.SetColor(3);
    c.PrintText("oday:    ");
    c.SetColor(15);
    c.PrintText(YesNo(stats[StatusFlags], PlayedToday));
    c.NewLine();
  }

  numberRow("M", "Player fights   ", PlayerFights);
  c.PrintMenuLine("N", "In the Inn:      ");
  c.PrintText(YesNo(stats[StatusFlags], InInn));
  c.NewLine();
  c.PrintMenuLine("O", "Have thundex:    ");
  c.PrintText(YesNo(stats[StatusFlags], HasThundex));
  c.NewLine();
  c.PrintMenuLine("!", "DELETE player");
  c.NewLine();
  c.PrintMenuLine("P", "Play VELK as this person");
  c.NewLine();
  c.SetColor(13);
  c.PrintText("    Arrow keys move between players.  Q to Quit.");
  c.NewLine();
}

}  // namespace velk
