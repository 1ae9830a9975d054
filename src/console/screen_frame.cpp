#include "console/screen_frame.h"

#include <algorithm>

namespace velk {

namespace {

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
  return cursor == 1 ? ScreenRows : 1;
}

// `text` cut into rows of `columns` cells in colour 7.
void AddLines(std::vector<std::vector<Cell>>& lines, const std::string& text, int columns, uint8_t attr = 7) {
  for (size_t at = 0; at < text.size() || at == 0; at += static_cast<size_t>(columns)) {
    std::vector<Cell> line;
    for (size_t i = at; i < text.size() && i < at + static_cast<size_t>(columns); ++i)
      line.push_back(Cell{static_cast<uint8_t>(text[i]), attr});
    lines.push_back(std::move(line));
    if (text.empty()) break;
  }
}

}  // namespace

std::vector<int> ShownRows(const Screen& screen, int rows) {
  std::vector<int> shown;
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
  AddLines(lines,
           "Please make the terminal at least 80x24 (it is " + std::to_string(columns) + "x" + std::to_string(rows) +
               ").",
           frame.columns);
  if (question) {
    // The question's rows as the screen has them, colours and all.
    for (int r = 1; r <= ScreenRows; ++r) {
      if (BlankRow(screen, r)) continue;
      const auto& row = screen.cells[r - 1];
      int end = ScreenColumns;
      while (end > 0 && (row[end - 1].ch == ' ' || row[end - 1].ch == 0x00)) --end;
      for (int at = 0; at < end; at += frame.columns) {
        lines.emplace_back(row.begin() + at, row.begin() + std::min(end, at + frame.columns));
      }
    }
  } else {
    AddLines(lines, "Q quits, asking about unsaved changes first.", frame.columns);
  }
  // When not all fit, the last lines are the ones that matter: the question.
  const size_t first = lines.size() > static_cast<size_t>(frame.rows) ? lines.size() - frame.rows : 0;
  int r = 0;
  for (size_t i = first; i < lines.size(); ++i, ++r) {
    for (size_t c = 0; c < lines[i].size(); ++c) frame.At(r, static_cast<int>(c)) = lines[i][c];
  }
  frame.cursorRow = std::max(0, r - 1);
  frame.cursorColumn = r > 0 ? std::min(static_cast<int>(lines[first + r - 1].size()), frame.columns - 1) : 0;
  return frame;
}

}  // namespace velk
