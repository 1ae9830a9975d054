/*
 * Turns one screen row, numbered 1 to 25, into its 80 character bytes, without attributes.
 */
#include "console/screen.h"

namespace velk {

std::string Screen::RowText(int r) const {
  std::string text(ScreenColumns, ' ');
  const auto& line = cells[r - 1];
  for (int c = 0; c < ScreenColumns; ++c) text[c] = static_cast<char>(line[c].ch);
  return text;
}

}  // namespace velk
