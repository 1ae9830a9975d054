// The console on the in-memory screen: printing, wrapping and scrolling,
// colours, the cursor, the menu line and the one-key wait.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/fatal_error.h"
#include "base/number_text.h"
#include "support/test_support.h"

namespace velk::test {
namespace {

std::string Repeat(char ch, int n) { return std::string(static_cast<size_t>(n), ch); }

// Fills every row with its own letter so a scroll shows which rows moved.
void FillRows(Console& console) {
  console.ClearScreen();
  for (int r = 1; r <= ScreenRows; ++r) {
    console.MoveCursor(r, 1);
    console.PrintText(Repeat(static_cast<char>('A' + r - 1), 10));
  }
}

TEST(ConsolePrint, FitRuleMovesShortTextToNextRowAndKeepsTheRest) {
  Harness h;
  Console& c = h.console;
  c.ClearScreen();
  c.PrintText(Repeat('x', 75));
  c.PrintText("abcdef");  // 75 + 6 > 80: starts on row 2
  EXPECT_EQ(h.RowTrimmed(1), Repeat('x', 75));
  EXPECT_EQ(h.RowTrimmed(2), "abcdef");
  EXPECT_EQ(c.screen.row, 2);
  EXPECT_EQ(c.screen.column, 7);

  // Exactly fitting text stays on the row and wraps the cursor after it.
  c.ClearScreen();
  c.PrintText(Repeat('x', 75));
  c.PrintText("abcde");
  EXPECT_EQ(h.Row(1), Repeat('x', 75) + "abcde");
  EXPECT_EQ(c.screen.row, 2);
  EXPECT_EQ(c.screen.column, 1);
  EXPECT_FALSE(c.screen.pendingWrap);

  // A text longer than 80 is not moved: it starts at the cursor and wraps.
  c.ClearScreen();
  c.PrintText("12345");
  c.PrintText(Repeat('y', 81));
  EXPECT_EQ(h.Row(1), "12345" + Repeat('y', 75));
  EXPECT_EQ(h.RowTrimmed(2), "yyyyyy");
  EXPECT_EQ(c.screen.row, 2);
  EXPECT_EQ(c.screen.column, 7);

  // Text of exactly 80 characters that does not fit goes to the next row.
  c.ClearScreen();
  c.PrintText("ab");
  c.PrintText(Repeat('z', 80));
  EXPECT_EQ(h.RowTrimmed(1), "ab");
  EXPECT_EQ(h.Row(2), Repeat('z', 80));
  EXPECT_EQ(c.screen.row, 3);
}

TEST(ConsolePrint, EmptyTextPrintsNothingAndMovesNothing) {
  Harness h;
  Console& c = h.console;
  c.ClearScreen();
  c.MoveCursor(25, 80);
  c.PrintText("");
  EXPECT_EQ(c.screen.row, 25);
  EXPECT_EQ(c.screen.column, 80);
  EXPECT_EQ(h.RowTrimmed(25), "");
  EXPECT_EQ(h.Row(1), Repeat(' ', 80));
}

TEST(ConsolePrint, ControlBytesAreStoredNotInterpreted) {
  Harness h;
  Console& c = h.console;
  c.ClearScreen();
  c.PrintText(std::string("a\r\n\t\a\0b", 7));
  EXPECT_EQ(h.Row(1).substr(0, 7), std::string("a\r\n\t\a\0b", 7));
  EXPECT_EQ(c.screen.row, 1);
  EXPECT_EQ(c.screen.column, 8);
}

TEST(ConsolePrint, TextAndBlanksTakeTheCurrentAttribute) {
  Harness h;
  Console& c = h.console;
  c.SetColor(28);
  c.ClearScreen();
  EXPECT_EQ(h.ColorAt(1, 1), 28);
  EXPECT_EQ(h.ColorAt(25, 80), 28);
  c.SetColor(10);
  c.PrintText("go");
  EXPECT_EQ(h.ColorAt(1, 1), 10);
  EXPECT_EQ(h.ColorAt(1, 2), 10);
  EXPECT_EQ(h.ColorAt(1, 3), 28);
}

TEST(ConsoleScroll, FullBottomRowDefersTheScrollUntilTheNextCharacter) {
  Harness h;
  Console& c = h.console;
  FillRows(c);
  c.MoveCursor(25, 71);
  c.PrintText("0123456789");  // ends exactly in column 80
  EXPECT_TRUE(c.screen.pendingWrap);
  EXPECT_EQ(h.RowTrimmed(1), Repeat('A', 10));  // nothing scrolled yet
  EXPECT_EQ(h.Row(25), Repeat('Y', 10) + Repeat(' ', 60) + "0123456789");

  // The next text scrolls once and starts at column 1: while the wrap is
  // pending it fits there, so the fit rule adds no second new line.
  c.PrintText("!?");
  EXPECT_FALSE(c.screen.pendingWrap);
  EXPECT_EQ(h.RowTrimmed(1), Repeat('B', 10));
  EXPECT_EQ(h.Row(24), Repeat('Y', 10) + Repeat(' ', 60) + "0123456789");
  EXPECT_EQ(h.RowTrimmed(25), "!?");
  EXPECT_EQ(c.screen.row, 25);
  EXPECT_EQ(c.screen.column, 3);
}

TEST(ConsoleScroll, MoreCharactersOfTheSameTextScrollAtOnce) {
  Harness h;
  Console& c = h.console;
  FillRows(c);
  c.MoveCursor(25, 1);
  c.PrintText(Repeat('q', 85));  // longer than 80: not moved, wraps on row 25
  EXPECT_EQ(h.RowTrimmed(1), Repeat('B', 10));
  EXPECT_EQ(h.Row(24), Repeat('q', 80));
  EXPECT_EQ(h.RowTrimmed(25), "qqqqq");
  EXPECT_FALSE(c.screen.pendingWrap);
}

TEST(ConsoleScroll, MoveCursorCancelsAPendingWrap) {
  Harness h;
  Console& c = h.console;
  FillRows(c);
  c.MoveCursor(25, 80);
  c.PrintText("#");
  EXPECT_TRUE(c.screen.pendingWrap);
  c.MoveCursor(1, 1);
  EXPECT_FALSE(c.screen.pendingWrap);
  c.PrintText("z");
  EXPECT_EQ(h.RowTrimmed(1), "z" + Repeat('A', 9));
  EXPECT_EQ(h.RowTrimmed(25).back(), '#');
}

TEST(ConsoleScroll, ScrolledInRowTakesTheCurrentAttribute) {
  Harness h;
  Console& c = h.console;
  c.ClearScreen();
  c.MoveCursor(25, 1);
  c.SetColor(12);
  c.NewLine();
  EXPECT_EQ(h.ColorAt(25, 1), 12);
  EXPECT_EQ(h.ColorAt(25, 80), 12);
  EXPECT_EQ(h.ColorAt(24, 1), 7);
}

TEST(ConsoleNewLine, MovesDownAndScrollsOnTheBottomRow) {
  Harness h;
  Console& c = h.console;
  FillRows(c);
  c.MoveCursor(3, 40);
  c.NewLine();
  EXPECT_EQ(c.screen.row, 4);
  EXPECT_EQ(c.screen.column, 1);

  c.MoveCursor(25, 5);
  c.NewLine();
  EXPECT_EQ(c.screen.row, 25);
  EXPECT_EQ(c.screen.column, 1);
  EXPECT_EQ(h.RowTrimmed(1), Repeat('B', 10));
  EXPECT_EQ(h.RowTrimmed(24), Repeat('Y', 10));
  EXPECT_EQ(h.RowTrimmed(25), "");
}

TEST(ConsoleNewLine, AfterAFullRowLeavesOneEmptyRow) {
  Harness h;
  Console& c = h.console;
  // On an ordinary row.
  c.ClearScreen();
  c.PrintText(Repeat('r', 80));
  c.NewLine();
  c.PrintText("next");
  EXPECT_EQ(h.Row(1), Repeat('r', 80));
  EXPECT_EQ(h.RowTrimmed(2), "");
  EXPECT_EQ(h.RowTrimmed(3), "next");

  // On row 25: the pending wrap is resolved first, then the new line.
  FillRows(c);
  c.MoveCursor(25, 1);
  c.PrintText(Repeat('b', 80));
  c.NewLine();
  c.PrintText("next");
  EXPECT_EQ(h.RowTrimmed(1), Repeat('C', 10));
  EXPECT_EQ(h.Row(23), Repeat('b', 80));
  EXPECT_EQ(h.RowTrimmed(24), "");
  EXPECT_EQ(h.RowTrimmed(25), "next");
}

TEST(ConsoleClear, BlanksEverythingAndHomesTheCursor) {
  Harness h;
  Console& c = h.console;
  FillRows(c);
  c.MoveCursor(25, 80);
  c.PrintText("x");
  ASSERT_TRUE(c.screen.pendingWrap);
  c.ClearScreen();
  for (int r = 1; r <= ScreenRows; ++r) EXPECT_EQ(h.Row(r), Repeat(' ', 80)) << "row " << r;
  EXPECT_EQ(c.screen.row, 1);
  EXPECT_EQ(c.screen.column, 1);
  EXPECT_FALSE(c.screen.pendingWrap);
}

TEST(ConsoleColor, ForegroundAndBlinkTable) {
  struct Case {
    int color;
    uint8_t attr;
  };
  const Case cases[] = {{0, 0x00}, {7, 0x07}, {15, 0x0F}, {16, 0x80}, {28, 0x8C}, {31, 0x8F}, {3, 0x03}};
  Harness h;
  for (const Case& k : cases) {
    h.console.SetColor(28);  // blink on before, so 0-15 must clear it
    h.console.SetColor(k.color);
    EXPECT_EQ(h.console.screen.attr, k.attr) << "colour " << k.color;
    EXPECT_EQ(h.console.Color(), k.color) << "read back";
  }
}

TEST(ConsoleColor, BackgroundIsLeftAlone) {
  Harness h;
  h.console.screen.attr = 0x17;  // blue background
  h.console.SetColor(28);
  EXPECT_EQ(h.console.screen.attr, 0x9C);
  EXPECT_EQ(h.console.Color(), 28);
  h.console.SetColor(2);
  EXPECT_EQ(h.console.screen.attr, 0x12);
}

TEST(ConsoleErrors, BadColourOrPositionIsError5AndChangesNothing) {
  Harness h;
  Console& c = h.console;
  c.ClearScreen();
  c.SetColor(10);
  c.MoveCursor(4, 9);
  for (int color : {-1, 32, 255}) {
    try {
      c.SetColor(color);
      ADD_FAILURE() << "colour " << color << " accepted";
    } catch (const FatalError& e) {
      EXPECT_EQ(e.number, 5) << "colour " << color;
    }
  }
  const std::pair<int, int> positions[] = {{0, 1}, {26, 1}, {1, 0}, {1, 81}, {-3, 40}, {25, 81}};
  for (auto [row, column] : positions) {
    try {
      c.MoveCursor(row, column);
      ADD_FAILURE() << "position " << row << "," << column << " accepted";
    } catch (const FatalError& e) {
      EXPECT_EQ(e.number, 5) << "position " << row << "," << column;
    }
  }
  EXPECT_EQ(c.screen.attr, 10);
  EXPECT_EQ(c.screen.row, 4);
  EXPECT_EQ(c.screen.column, 9);
  // The corners are valid.
  c.MoveCursor(1, 1);
  c.MoveCursor(25, 80);
  c.MoveCursor(1, 80);
  c.MoveCursor(25, 1);
  EXPECT_EQ(c.screen.row, 25);
  EXPECT_EQ(c.screen.column, 1);
}

TEST(ConsoleNumber, PrintsNumberTextByTheFitRule) {
  Harness h;
  Console& c = h.console;
  c.ClearScreen();
  c.PrintText("Locked Baud: ");
  c.PrintNumber(19200, SingleDigits);
  c.PrintText("|");
  // The label's blank and the sign position: two blanks after the colon.
  EXPECT_EQ(h.RowTrimmed(1), "Locked Baud:  19200 |");
  c.NewLine();
  c.PrintNumber(0, SingleDigits);
  c.PrintNumber(2.5, SingleDigits);
  EXPECT_EQ(h.RowTrimmed(2), " 0  2.5");
  EXPECT_EQ(c.screen.column, 9);  // the trailing blanks were printed too
  c.NewLine();
  c.PrintNumber(-1, StatDigits);
  c.PrintNumber(15, StatDigits);
  c.PrintNumber(-2147483648.0, StatDigits);
  EXPECT_EQ(h.RowTrimmed(3), "-1  15 -2147483648");

  // " 15 " does not fit after 77 columns: it moves to the next row whole.
  c.MoveCursor(10, 78);
  c.PrintNumber(15, SingleDigits);
  EXPECT_EQ(h.RowTrimmed(10), "");
  EXPECT_EQ(h.Row(11).substr(0, 4), " 15 ");
}

TEST(ConsoleMenu, MenuLineColoursAndCursor) {
  Harness h;
  Console& c = h.console;
  c.ClearScreen();
  c.PrintMenuLine("P", "Player Editor");
  EXPECT_EQ(h.RowTrimmed(1), "  P) Player Editor");
  const int expected[] = {11, 11, 11, 7, 7};
  for (int col = 1; col <= 5; ++col) EXPECT_EQ(h.ColorAt(1, col), expected[col - 1]) << col;
  for (int col = 6; col <= 18; ++col) EXPECT_EQ(h.ColorAt(1, col), 3) << col;
  EXPECT_EQ(c.screen.attr, 15);
  EXPECT_EQ(c.screen.row, 1);  // the line is not ended
  EXPECT_EQ(c.screen.column, 19);
  c.PrintText("on");
  EXPECT_EQ(h.ColorAt(1, 19), 15);

  // The letter and its blanks move to the next row together.
  c.MoveCursor(3, 79);
  c.PrintMenuLine("Q", "Quit");
  EXPECT_EQ(h.RowTrimmed(3), "");
  EXPECT_EQ(h.RowTrimmed(4), "  Q) Quit");
}

TEST(ConsoleKeys, UpperKeyTable) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"a", "A"},
      {"z", "Z"},
      {"Q", "Q"},
      {"1", "1"},
      {"{", "{"},
      {"`", "`"},
      {"\x84", "\x8E"},
      {"\x94", "\x99"},
      {"\x81", "\x9A"},
      {"\x82", "\x90"},
      {"\xA4", "\xA5"},
      {"\x86", "\x8F"},
      {"\x87", "\x80"},
      {"\x8E", "\x8E"},
      {"\xA0", "\xA0"},
      {"\xE1", "\xE1"},
      {std::string("\0h", 2), std::string("\0H", 2)},        // Alt+F1 reads as Up
      {std::string("\0p", 2), std::string("\0P", 2)},        // Alt+F9 as Down
      {std::string("\0k", 2), std::string("\0K", 2)},        // Alt+F4 as Left
      {std::string("\0m", 2), std::string("\0M", 2)},        // Alt+F6 as Right
      {std::string("\0\x3B", 2), std::string("\0\x3B", 2)},  // F1
      {std::string("\0", 1), std::string("\0", 1)},
  };
  for (const Case& k : cases) EXPECT_EQ(UpperKey(k.in), k.out) << "key " << k.in;
}

TEST(ConsoleKeys, WaitKeyReturnsTheUpperCasedKeyInOrder) {
  Harness h;
  h.keys.Type("y\x87");
  h.keys.Add(ExtendedKey(0x68));
  h.keys.Add(RightKey());
  EXPECT_EQ(h.console.WaitKey(), "Y");
  EXPECT_EQ(h.console.WaitKey(), "\x80");
  EXPECT_EQ(h.console.WaitKey(), UpKey());
  EXPECT_EQ(h.console.WaitKey(), RightKey());
  EXPECT_EQ(h.keys.Remaining(), 0u);
}

TEST(ConsoleKeys, WaitKeyNeverReturnsAnEmptyKey) {
  Harness h;
  h.keys.Add("");  // a source breaking its promise: skipped
  h.keys.Type("k");
  EXPECT_EQ(h.console.WaitKey(), "K");
  EXPECT_EQ(h.keys.Remaining(), 0u);
}

TEST(ConsoleKeys, ArrowOfComparesTheUpperCasedScanCode) {
  struct Case {
    std::string key;
    Arrow arrow;
  };
  const Case cases[] = {
      {UpKey(), Arrow::Up},
      {DownKey(), Arrow::Down},
      {LeftKey(), Arrow::Left},
      {RightKey(), Arrow::Right},
      {ExtendedKey(0x68), Arrow::Up},
      {ExtendedKey(0x70), Arrow::Down},  // Alt+F1, Alt+F9
      {ExtendedKey(0x6B), Arrow::Left},
      {ExtendedKey(0x6D), Arrow::Right},  // Alt+F4, Alt+F6
      {ExtendedKey(0x3B), Arrow::None},   // F1
      {"M", Arrow::None},
      {"H", Arrow::None},
      {"", Arrow::None},
  };
  for (const Case& k : cases) EXPECT_EQ(ArrowOf(k.key), k.arrow) << "key " << k.key;
}

// Records what the screen looked like at each hand-over.
class RecordingDisplay : public Display {
 public:
  void Show(const Screen& screen) override { shown.push_back(screen.RowText(1)); }
  std::vector<std::string> shown;
};

TEST(ConsoleDisplay, ScreenIsShownBeforeEveryKeyRead) {
  ScriptedKeys keys;
  RecordingDisplay display;
  Console c(keys, &display);
  c.ClearScreen();
  c.PrintText("Menu");
  EXPECT_TRUE(display.shown.empty());  // drawing alone reaches nothing
  keys.Type("q");
  c.WaitKey();
  ASSERT_EQ(display.shown.size(), 1u);
  EXPECT_EQ(display.shown[0].substr(0, 4), "Menu");

  c.NewLine();
  keys.Type("ab\r");
  c.MoveCursor(1, 1);
  c.PromptLine(">");
  // One hand-over per key, each showing the echo of the keys before it.
  ASSERT_EQ(display.shown.size(), 4u);
  EXPECT_EQ(display.shown[1].substr(0, 4), ">enu");
  EXPECT_EQ(display.shown[2].substr(0, 4), ">anu");
  EXPECT_EQ(display.shown[3].substr(0, 4), ">abu");

  c.Present();
  EXPECT_EQ(display.shown.size(), 5u);
}

TEST(ConsoleDisplay, NoDisplayIsFine) {
  ScriptedKeys keys;
  Console c(keys, nullptr);
  keys.Type("x");
  c.Present();
  EXPECT_EQ(c.WaitKey(), "X");
}

}  // namespace
}  // namespace velk::test
