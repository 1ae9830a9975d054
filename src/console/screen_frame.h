#pragma once
// What the terminal shows of the 80x25 screen: all of it when the terminal
// has 25 rows or more; 24 of its rows on a 24-row terminal; below that, a
// notice asking for a larger terminal.
#include <string>
#include <vector>

#include "console/renderer.h"
#include "console/screen.h"

namespace velk {

constexpr int LeastRows = 24;

// The screen rows (1-based, top to bottom) a terminal of `rows` rows shows.
// With 24 rows one row is left out: the top one when it is blank (it is on
// most screens), else the lowest blank row; never the cursor's row, and a
// row holding text only when every row holds text.
std::vector<int> ShownRows(const Screen& screen, int rows);

Frame ScreenFrame(const Screen& screen, int rows);

// The notice for a terminal of rows x columns below 80x24. With
// `question`, the screen's text rows follow it: a question asked from the
// notice, answered there.
Frame NoticeFrame(const Screen& screen, int rows, int columns, bool question);

}  // namespace velk
