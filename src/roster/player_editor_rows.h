#pragma once
// The rows of the player editor below the real name, in screen order. The
// screen is drawn from this table and the keys are looked up in it, so a
// row's letter, field and screen row are kept in one place; its label is the
// field's (program/player_fields.h).
#include <cstdint>
#include <span>
#include <string>

#include "program/player_roster.h"

namespace velk {

enum class RowKind {
  Text,         // a text field, typed in place
  Number,       // a statistic, typed in place
  Owies,        // " Dead" or the number; the key heals or kills
  PlayedToday,  // shown, and its key works, only while the player is dead
  Counter,      // a statistic the key steps up by one
  Flag,         // a StatusFlags bit shown as Yes/No, toggled by the key
  Command,      // a command with nothing shown behind its label
};

struct EditorRow {
  char letter;
  int field;  // the PlayerText or PlayerStat field; unused by commands
  RowKind kind;
  int32_t bit = 0;                // the StatusFlags bit of Flag and PlayedToday rows
  const char* command = nullptr;  // the label of a command
};

// The table, from row 6 down.
std::span<const EditorRow> PlayerEditorRows();

// The first row of the table on the screen.
constexpr int FirstEditorRow = 6;

// Whether the row is on the screen for a player alive or dead.
inline bool RowShown(const EditorRow& row, bool dead) { return row.kind != RowKind::PlayedToday || dead; }

// The label as the screen shows it: the field's label and a colon, padded so
// that each value starts in column 23 (a number's sign position stands in
// column 22). A counter's has no colon; a command's is its own.
std::string RowLabel(const EditorRow& row);

// The table entry for a key, or null when the key has no row.
const EditorRow* EditorRowOfKey(char key);

// The screen row of an entry for a player alive or dead.
int ScreenRowOf(const EditorRow& row, bool dead);

}  // namespace velk
