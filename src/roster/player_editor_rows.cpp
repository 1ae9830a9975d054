#include "roster/player_editor_rows.h"

#include <algorithm>

#include "program/player_fields.h"

namespace velk {
namespace {

constexpr EditorRow Rows[] = {
    {'A', Alias, RowKind::Text},
    {'B', WeaponName, RowKind::Text},
    {'C', ArmourName, RowKind::Text},
    {'E', Experience, RowKind::Number},
    {'F', BankPebbles, RowKind::Number},
    {'G', MaxOwies, RowKind::Number},
    {'H', Strength, RowKind::Number},
    {'I', Defence, RowKind::Number},
    {'J', ForestFights, RowKind::Number},
    {'K', Owies, RowKind::Owies},
    // Drawn by hand: its letter stands inside the label, not before it.
    {'T', StatusFlags, RowKind::PlayedToday, PlayedToday},
    {'M', PlayerFights, RowKind::Counter},
    {'N', StatusFlags, RowKind::Flag, InInn},
    {'O', StatusFlags, RowKind::Flag, HasThundex},
    {'!', 0, RowKind::Command, 0, "DELETE player"},
    {'P', 0, RowKind::Command, 0, "Play VELK as this person"},
};

constexpr size_t TextLabelWidth = 17;
constexpr size_t NumberLabelWidth = TextLabelWidth - 1;

std::string Padded(std::string text, size_t width) {
  text.resize(std::max(width, text.size()), ' ');
  return text;
}

}  // namespace

std::span<const EditorRow> PlayerEditorRows() { return Rows; }

std::string RowLabel(const EditorRow& row) {
  switch (row.kind) {
    case RowKind::Text:
      return Padded(TextField(row.field).label + std::string(":"), TextLabelWidth);
    case RowKind::Number:
    case RowKind::Owies:
      return Padded(StatField(row.field).label + std::string(":"), NumberLabelWidth);
    case RowKind::Counter:
      return Padded(StatField(row.field).label, NumberLabelWidth);
    case RowKind::PlayedToday:
    case RowKind::Flag:
      return Padded(StatusBitLabel(row.bit) + ":", TextLabelWidth);
    case RowKind::Command:
      break;
  }
  return row.command;
}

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
