// What a terminal shows of the 80x25 screen: which row a 24-row terminal
// leaves out, and the notice of a smaller one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/screen_frame.h"

namespace velk {
namespace {

// A screen whose rows in `text` hold a letter; the cursor on `cursor`.
Screen With(const std::vector<int>& text, int cursor) {
  // Rows count from 1 here, as in s.row, but cells counts from 0: row 2 is written to cells[1]. A
  // single x is enough to make a row count as text.
  Screen s;
  for (int r : text) s.cells[r - 1][4] = Cell{'x', 7};
  s.row = cursor;
  return s;
}

// Rows start at 1, so AllBut(0) leaves nothing out and gives the whole screen.
std::vector<int> AllBut(int leftOut) {
  std::vector<int> rows;
  for (int r = 1; r <= ScreenRows; ++r)
    if (r != leftOut) rows.push_back(r);
  return rows;
}

std::vector<int> Range(int from, int to) {
  std::vector<int> rows;
  for (int r = from; r <= to; ++r) rows.push_back(r);
  return rows;
}

TEST(ScreenFrame, RowLeftOutOn24Rows) {
  struct Case {
    const char* name;
    std::vector<int> text;
    int cursor;
    int leftOut;
  };
  // Together the cases fix an order of choice: a blank top row goes first, then the lowest blank
  // row, then the top row even with text on it. The cursor's row is passed over: with text on rows
  // 1 to 3 and the cursor on 25, row 24 goes.
  const Case cases[] = {
      {"the blank top row", {2, 7, 14}, 14, 1},
      {"text on row 1: the lowest blank row", {1, 2, 3}, 3, 25},
      {"the cursor on the lowest blank row", {1, 2, 3}, 25, 24},
      {"the cursor on a blank top row", {2, 3}, 1, 25},
      {"a blank row between rows of text", Range(1, 12), 20, 25},
      {"text on every row but one", AllBut(9), 25, 9},
      {"text on every row: the top one", Range(1, 25), 25, 1},
      {"text on every row, the cursor on the top one", Range(1, 25), 1, 25},
  };
  for (const Case& c : cases) {
    const Screen s = With(c.text, c.cursor);
    EXPECT_EQ(ShownRows(s, 24), AllBut(c.leftOut)) << c.name;
    EXPECT_EQ(ShownRows(s, 25), AllBut(0)) << c.name;
    EXPECT_EQ(ShownRows(s, 60), AllBut(0)) << c.name;
  }
}

TEST(ScreenFrame, FrameOfTheScreenKeepsCellsAndCursor) {
  // Row 1 is blank, so 24 rows drop it and the rest move up one: row 25 becomes frame row 23, as
  // the frame counts from 0. Column 7 becomes 6 for the same reason.
  Screen s = With({2, 25}, 25);
  s.cells[24][0] = Cell{'Q', 0x8C};
  s.column = 7;
  const Frame on24 = ScreenFrame(s, 24);
  ASSERT_EQ(on24.rows, 24);
  EXPECT_EQ(on24.At(0, 4).ch, 'x');  // row 2 moved up
  EXPECT_EQ(on24.At(23, 0), (Cell{'Q', 0x8C}));
  EXPECT_EQ(on24.cursorRow, 23);
  EXPECT_EQ(on24.cursorColumn, 6);
  // Spare terminal rows add nothing: the frame stops at 25, and the cursor's row 25 is index 24.
  const Frame on25 = ScreenFrame(s, 30);
  ASSERT_EQ(on25.rows, 25);
  EXPECT_EQ(on25.At(1, 4).ch, 'x');
  EXPECT_EQ(on25.cursorRow, 24);
}

std::string Line(const Frame& f, int r) {
  std::string text;
  for (int c = 0; c < f.columns; ++c) text += static_cast<char>(f.At(r, c).ch);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

TEST(ScreenFrame, NoticeNamesTheSizesAndQ) {
  Screen s = With({2, 7}, 14);
  // Rows are passed before columns, while the notice names columns first: 20 and 79 read as 79x20.
  const Frame wide = NoticeFrame(s, 20, 79, false);
  EXPECT_EQ(wide.rows, 20);
  EXPECT_EQ(wide.columns, 79);
  EXPECT_EQ(Line(wide, 0), "Please make the terminal at least 80x24 (it is 79x20).");
  EXPECT_EQ(Line(wide, 1), "Q quits, asking about unsaved changes first.");
  EXPECT_EQ(Line(wide, 2), "");
  // Narrow: broken between words.
  const Frame narrow = NoticeFrame(s, 10, 30, false);
  // These are 27 characters; " least" would make 33, over the 30 columns, so it starts the next
  // row.
  EXPECT_EQ(Line(narrow, 0), "Please make the terminal at");
  EXPECT_EQ(Line(narrow, 1), "least 80x24 (it is 30x10).");
  EXPECT_EQ(Line(narrow, 2), "Q quits, asking about unsaved");
  EXPECT_EQ(Line(narrow, 3), "changes first.");
  // A word longer than the row is cut.
  EXPECT_EQ(Line(NoticeFrame(s, 10, 5, false), 0), "Pleas");
}

TEST(ScreenFrame, NoticeShowsTheQuestionAskedFromIt) {
  Screen s;
  const std::string question = "Save changes? (Yes, No, Cancel)";
  for (size_t i = 0; i < question.size(); ++i) s.cells[1][i] = Cell{static_cast<uint8_t>(question[i]), 13};
  // The cursor is left on row 3, below the question, but the frame must put it just after the
  // question's 31 characters.
  s.row = 3;
  const Frame f = NoticeFrame(s, 20, 60, true);
  EXPECT_EQ(Line(f, 1), question);
  EXPECT_EQ(f.At(1, 0).attr, 13);
  EXPECT_EQ(f.cursorRow, 1);
  EXPECT_EQ(f.cursorColumn, static_cast<int>(question.size()));
  // Too few rows: the question stays, the notice goes first.
  const Frame tiny = NoticeFrame(s, 1, 60, true);
  ASSERT_EQ(tiny.rows, 1);
  EXPECT_EQ(Line(tiny, 0), question);
}

}  // namespace
}  // namespace velk
