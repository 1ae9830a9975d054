#pragma once
// The 80x25 text screen held in memory: every console operation draws here,
// and the terminal backend copies it out when the program waits for a key.
#include <array>
#include <cstdint>
#include <string>

namespace velk {

constexpr int ScreenRows = 25;
constexpr int ScreenColumns = 80;

// Attribute byte in the PC text-mode layout: bits 0-3 foreground,
// bits 4-6 background, bit 7 blink.
struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 7;
  bool operator==(const Cell&) const = default;
};

struct Screen {
  std::array<std::array<Cell, ScreenColumns>, ScreenRows> cells{};  // [row-1][col-1]
  int row = 1;                                                      // cursor, 1-based
  int column = 1;
  bool pendingWrap = false;  // bottom row filled to column 80, scroll deferred
  uint8_t attr = 7;          // current attribute

  const Cell& At(int r, int c) const { return cells[r - 1][c - 1]; }
  // Row r as its 80 CP437 bytes (trailing blanks kept).
  std::string RowText(int r) const;
};

}  // namespace velk
