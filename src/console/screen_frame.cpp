/*
 * Builds the frames a terminal gets from the 80x25 screen. ScreenFrame copies the rows that
 * ShownRows picks, which drops one row when the terminal has fewer than 25. NoticeFrame instead
 * wraps a size request to the terminal's width and adds either a quit hint or the screen's own
 * non-blank rows. Screen rows count from 1, frame rows from 0.
 */
#include "console/screen_frame.h"

#include <algorithm>

namespace velk {

namespace {

// A coloured background makes a row count as not blank even without text, since it can be seen.
bool BlankRow(const Screen& screen, int r) {
  for (const Cell& cell : screen.cells[r - 1]) {
    const bool blankGlyph = cell.ch == ' ' || cell.ch == 0x00 || cell.ch == 0xFF;
    if (!blankGlyph || (cell.attr & 0x70) != 0) return false;
  }
  return true;
}

int LeftOut(const Screen& screen) {
  const int cursor = screen.row;
  if (cursor != 1 && BlankRow(screen, 1)) return 1;
  for (int r = ScreenRows; r >= 1; --r) {
    if (r != cursor && BlankRow(screen, r)) return r;
  }
  // No other row is blank, so text is lost, but never the cursor's row: row 25 goes if the cursor
  // is on row 1, else row 1.
  return cursor == 1 ? ScreenRows : 1;
}

// `text` in colour 7, in rows of `columns` cells, broken at blanks where
// a word fits on a row.
void AddLines(std::vector<std::vector<Cell>>& lines, std::string text, int columns) {
  const size_t width = static_cast<size_t>(columns);
  while (!text.empty()) {
    // The search starts at index `width`, so a word ending exactly at the edge still fits. With
    // width 10, "Please make the" breaks at index 6.
    size_t cut = text.size() <= width ? text.size() : text.rfind(' ', width);
    if (cut == std::string::npos || cut == 0) cut = std::min(width, text.size());
    std::vector<Cell> line;
    for (size_t i = 0; i < cut; ++i) line.push_back(Cell{static_cast<uint8_t>(text[i]), 7});
    lines.push_back(std::move(line));
    text.erase(0, cut);
    if (!text.empty() && text[0] == ' ') text.erase(0, 1);
  }
}

}  // namespace

std::vector<int> ShownRows(const Screen& screen, int rows) {
  std::vector<int> shown;
  // 0 matches no row number, so all 25 are kept.
  const int leftOut = rows >= ScreenRows ? 0 : LeftOut(screen);
  for (int r = 1; r <= ScreenRows; ++r) {
    if (r != leftOut) shown.push_back(r);
  }
  return shown;
}

Frame ScreenFrame(const Screen& screen, int rows) {
  const std::vector<int> shown = ShownRows(screen, rows);
  Frame frame(static_cast<int>(shown.size()), ScreenColumns);
  for (int i = 0; i < frame.rows; ++i) {
    for (int c = 0; c < ScreenColumns; ++c) frame.At(i, c) = screen.cells[shown[i] - 1][c];
    if (shown[i] == screen.row) frame.cursorRow = i;
  }
  frame.cursorColumn = std::clamp(screen.column, 1, ScreenColumns) - 1;
  return frame;
}

Frame NoticeFrame(const Screen& screen, int rows, int columns, bool question) {
  Frame frame(std::min(rows, ScreenRows), std::min(columns, ScreenColumns));
  if (frame.rows <= 0 || frame.columns <= 0) return frame;
  std::vector<std::vector<Cell>> lines;
  AddLines(
      lines,
      "Please make the terminal at least 80x24 (it is " + std::to_string(columns) + "x" + std::to_string(rows) + ").",
      frame.columns);
  if (question) {
    // The question's rows as the screen has them, colours and all.
    for (int r = 1; r <= ScreenRows; ++r) {
      if (BlankRow(screen, r)) continue;
      const auto& row = screen.cells[r - 1];
      int end = ScreenColumns;
      while (end > 0 && (row[end - 1].ch == ' ' || row[end - 1].ch == 0x00)) --end;
      // A row wider than the frame continues on further lines: 80 cells at 60 columns give 60 and
      // 20.
      for (int at = 0; at < end; at += frame.columns) {
        lines.emplace_back(row.begin() + at, row.begin() + std::min(end, at + frame.columns));
      }
    }
  } else {
    AddLines(lines, "Q quits, asking about unsaved changes first.", frame.columns);
  }
  // When not all fit, the question matters most, else the request.
  const size_t first = question && lines.size() > static_cast<size_t>(frame.rows) ? lines.size() - frame.rows : 0;
  lines.resize(std::min(lines.size(), first + static_cast<size_t>(frame.rows)));
  int r = 0;
  for (size_t i = first; i < lines.size(); ++i, ++r) {
    for (size_t c = 0; c < lines[i].size(); ++c) frame.At(r, static_cast<int>(c)) = lines[i][c];
  }
  frame.cursorRow = std::max(0, r - 1);
  // The cursor goes just after the last line's text, or on the last column when that line is full.
  frame.cursorColumn = r > 0 ? std::min(static_cast<int>(lines[first + r - 1].size()), frame.columns - 1) : 0;
  return frame;
}

}  // namespace velk
