#include "roster/player_editor_rows.h"

namespace velk {
namespace {

// Every label is padded so that each value starts in column 23 (a
// number's sign position stands in column 22).
constexpr EditorRow Rows[] = {
    {'A', "Player's alias:  ", Alias, RowKind::Text},
    {'B', "Weapon name:     ", WeaponName, RowKind::Text},
    {'C', "Armour name:     ", ArmourName, RowKind::Text},
    {'E', "Experience:     ", Experience, RowKind::Number},
    {'F', "Pebbles in bank:", BankPebbles, RowKind::Number},
    {'G', "Maximum owies:  ", MaxOwies, RowKind::Number},
    {'H', "Strength:       ", Strength, RowKind::Number},
    {'I', "Defence:        ", Defence, RowKind::Number},
    {'J', "Forest fights:  ", ForestFights, RowKind::Number},
    {'K', "Owies:          ", Owies, RowKind::Owies},
    // Drawn by hand: its letter stands inside the label, not before it.
    {'T', "Played Today:    ", StatusFlags, RowKind::PlayedToday, PlayedToday},
    {'M', "Player fights   ", PlayerFights, RowKind::Counter},
    {'N', "In the Inn:      ", StatusFlags, RowKind::Flag, InInn},
    {'O', "Have thundex:    ", StatusFlags, RowKind::Flag, HasThundex},
    {'!', "DELETE player", 0, RowKind::Command},
    {'P', "Play VELK as this person", 0, RowKind::Command},
};

}  // namespace

std::span<const EditorRow> PlayerEditorRows() { return Rows; }

const EditorRow* EditorRowOfKey(char key) {
  for (const EditorRow& row : Rows)
    if (row.letter == key) return &row;
  return nullptr;
}

int ScreenRowOf(const EditorRow& row, bool dead) {
  int screenRow = FirstEditorRow;
  for (const EditorRow& other : Rows) {
    if (&other == &row) break;
    if (RowShown(other, dead)) ++screenRow;
  }
  return screenRow;
}

}  // namespace velk
