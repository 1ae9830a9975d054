#pragma once
// What a terminal can be sent, worked out once from its description: every
// sequence the renderer may use, with its parameters already filled in, so
// drawing needs no terminal library at all.
#include <array>
#include <string>
#include <utility>
#include <vector>

namespace velk {

// Cursor positions are prepared for this much of the screen.
constexpr int MaxRows = 25;
constexpr int MaxColumns = 80;

struct TerminalCaps {
  bool ansiFamily = false;      // a BBS client type: the built-in ANSI description
  bool backColorErase = false;  // erasing fills with the background colour set
  bool autoMargins = true;      // a character in the last column wraps
  bool wrapDeferred = false;    // ... only when the next one comes (no scroll at the corner)
  int colors = 0;               // 0 (none), 8, or 16 and more
  bool combinedSgr = false;     // attribute changes may share one ESC [ ... m
  // The ANSI colours a reset of the attributes gives; -1: the terminal's
  // own defaults, which may be any.
  int resetForeground = -1;
  int resetBackground = -1;
  int lines = 0;  // the description's size; 0 when it has none
  int columns = 0;

  std::string clearScreen;  // blanks everything and homes the cursor
  std::string clearToEnd;   // from the cursor to the end of the screen
  std::string clearLine;    // from the cursor to the end of the row
  std::string resetAttributes;
  std::string bold, blink;
  std::array<std::string, 16> foreground;  // by ANSI colour number; 8-15 when colors >= 16
  std::array<std::string, 8> background;
  std::string lineDrawingOn, lineDrawingOff, lineDrawingSetup;
  std::array<char, 128> lineDrawing{};   // VT100 letter -> what the terminal is sent, 0 missing
  std::string enterScreen, leaveScreen;  // the alternate screen

  // Cursor motion. Position and the counted moves are indexed by their
  // 0-based target or count; an empty string is a move the terminal lacks.
  std::vector<std::string> position;  // [row * MaxColumns + column]
  std::string home, carriageReturn, down1, up1, left1, right1;
  std::array<std::string, MaxColumns + 1> right, left, toColumn;
  std::array<std::string, MaxRows + 1> down, up, toRow;
  // Inserting and deleting rows at the cursor's, by count.
  std::array<std::string, MaxRows + 1> insertLines, deleteLines;

  // The key strings of the description: capability name and sequence.
  std::vector<std::pair<std::string, std::string>> keys;

  const std::string& Position(int row, int column) const { return position[row * MaxColumns + column]; }
};

// A TERM given to the program that it cannot draw on: the message says why
// and suggests a value.
struct TerminalUnusable {
  std::string message;
};

// True for the TERM values of BBS clients (ansi, ansi-bbs, pcansi,
// syncterm, and pc3 and cons25 as BBSes set them for a door, with their
// variants), drawn with only what ANSI.SYS understands.
bool IsAnsiFamily(const std::string& term);

// The built-in description for the ANSI family: cursor position and moves,
// SGR colours (combined), erase line and erase display, nothing else.
TerminalCaps AnsiCaps();

// The description of `term` from the terminal database; `found` says
// whether the database has it.
TerminalCaps TerminfoCaps(const std::string& term, bool& found);

// The description to draw with for the TERM in the environment (null when
// unset). Throws TerminalUnusable for an unset, dumb, unknown or
// cursor-less terminal. `note` is set when the built-in description stands
// in for one the database lacks.
TerminalCaps DescribeTerminal(const char* term, std::string& note);

}  // namespace velk
