// Line input: echo, editing keys, the 255 limit, wrapping at the bottom
// right corner, and the first item that is returned.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace velk::test {
namespace {

std::string Repeat(char ch, int n) { return std::string(static_cast<size_t>(n), ch); }

TEST(PromptLine, EchoesTypedTextAfterThePromptAndEndsTheLine) {
  Harness h;
  Console& c = h.console;
  c.ClearScreen();
  c.SetColor(14);
  h.keys.Type("Bob\r");
  EXPECT_EQ(c.PromptLine("Name: "), "Bob");
  EXPECT_EQ(h.RowTrimmed(1), "Name: Bob");
  EXPECT_EQ(h.ColorAt(1, 7), 14);
  EXPECT_EQ(c.screen.row, 2);
  EXPECT_EQ(c.screen.column, 1);
  EXPECT_EQ(h.keys.Remaining(), 0u);
}

TEST(PromptLine, PromptIsNotMovedByTheFitRule) {
  Harness h;
  Console& c = h.console;
  c.ClearScreen();
  c.MoveCursor(1, 76);
  h.keys.Type("x\r");
  EXPECT_EQ(c.PromptLine("Value? "), "x");
  EXPECT_EQ(h.Row(1).substr(75), "Value");
  EXPECT_EQ(h.RowTrimmed(2), "? x");

  // An empty prompt prints nothing.
  c.ClearScreen();
  h.keys.Type("\r");
  EXPECT_EQ(c.PromptLine(""), "");
  EXPECT_EQ(h.Row(1), Repeat(' ', 80));
  EXPECT_EQ(c.screen.row, 2);
}

TEST(PromptLine, FirstItemTable) {
  struct Case {
    std::string typed, result;
  };
  const Case cases[] = {
      {"19,200", "19"},
      {"   abc  ", "abc  "},
      {"\t\n  x", "x"},
      {"\"Smith, John\" tail", "Smith, John"},
      {"  \"no end, here", "no end, here"},
      {"\"\"", ""},
      {"a\"b\",c", "a\"b\""},
      {",x", ""},
      {"", ""},
      {"     ", ""},
      {"\r", "\r"},
  };
  for (const Case& k : cases) EXPECT_EQ(FirstItem(k.typed), k.result) << "line [" << k.typed << "]";

  // The same through the keyboard.
  Harness h;
  h.console.ClearScreen();
  h.keys.Type("19,200\r   abc  \r\"a,b\"c\r");
  EXPECT_EQ(h.console.PromptLine("? "), "19");
  EXPECT_EQ(h.console.PromptLine("? "), "abc  ");
  EXPECT_EQ(h.console.PromptLine("? "), "a,b");
}

// What each editing key does to the line: the keys typed after `before` was
// printed, the item returned and the start of row 1 afterwards.
TEST(PromptLine, EditingKeysTable) {
  const std::string bs(1, Backspace), esc(1, Esc);
  struct Case {
    const char* name;
    std::string before;
    std::vector<std::string> keys;  // Enter follows
    std::string returned, row;
  };
  const Case cases[] = {
      {"Backspace and Left erase the last character", ">", {"a", "b", "c", bs, LeftKey(), "Z"}, "aZ", ">aZ "},
      {"erasing keys do not eat the prompt", "P:", {bs, LeftKey(), esc}, "", "P: "},
      {"Esc erases everything typed", "Alias: ", {"G", "r", "i", "m", esc, "O", "k"}, "Ok", "Alias: Ok "},
      {"other extended keys insert byte 0",
       "",
       {"a", UpKey(), DownKey(), RightKey(), "b"},
       std::string("a\0\0\0b", 5),
       std::string("a\0\0\0b ", 6)},
      // Ctrl-Z ends every data file a typed answer may go to, so it is not
      // taken; every other control byte is an ordinary character.
      {"Ctrl-Z is not taken, other control bytes are",
       "",
       {"a", "\x1a", "\x01", "\x1a", "\t", "\x7f"},
       "a\x01\t\x7f",
       "a\x01\t\x7f "},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Harness h;
    h.console.ClearScreen();
    h.console.PrintText(k.before);
    for (const std::string& key : k.keys) h.keys.Add(key);
    h.keys.Type("\r");
    EXPECT_EQ(h.console.PromptLine(""), k.returned);
    EXPECT_EQ(h.Row(1).substr(0, k.row.size()), k.row);
    EXPECT_EQ(h.keys.Remaining(), 0u);
  }
}

TEST(PromptLine, ErasingBlanksWithTheCurrentAttribute) {
  Harness h;
  Console& c = h.console;
  c.ClearScreen();
  c.SetColor(12);
  h.keys.Type("ab");
  h.keys.Add(std::string(1, Backspace));
  h.keys.Type("\r");
  c.PromptLine("");
  EXPECT_EQ(c.screen.At(1, 2).ch, ' ');
  EXPECT_EQ(h.ColorAt(1, 2), 12);
}

TEST(PromptLine, LineIsCutAt255Characters) {
  Harness h;
  Console& c = h.console;
  c.ClearScreen();
  h.keys.Type(Repeat('a', 254) + "bcd");  // c and d are ignored
  h.keys.Add(UpKey());                    // ignored too
  h.keys.Add(std::string(1, Backspace));  // still acts: removes b
  h.keys.Type("ef\r");                    // e fits, f does not
  const std::string result = c.PromptLine("");
  EXPECT_EQ(result, Repeat('a', 254) + "e");
  // 255 characters fill rows 1-3 and 15 columns of row 4.
  EXPECT_EQ(h.RowTrimmed(4), Repeat('a', 14) + "e");
  EXPECT_EQ(c.screen.row, 5);

  // Esc still works on a full line.
  c.ClearScreen();
  h.keys.Type(Repeat('x', 300));
  h.keys.Add(std::string(1, Esc));
  h.keys.Type("y\r");
  EXPECT_EQ(c.PromptLine(""), "y");
  EXPECT_EQ(h.RowTrimmed(1), "y");
  EXPECT_EQ(h.RowTrimmed(2), "");
  EXPECT_EQ(h.RowTrimmed(4), "");
}

TEST(PromptLine, BackspaceAfterAWrapGoesToTheEndOfThePreviousRow) {
  Harness h;
  Console& c = h.console;
  c.ClearScreen();
  c.MoveCursor(5, 79);
  h.keys.Type("abc");
  h.keys.Add(std::string(1, Backspace));
  h.keys.Add(std::string(1, Backspace));
  h.keys.Type("X\r");
  EXPECT_EQ(c.PromptLine(""), "aX");
  EXPECT_EQ(h.Row(5).substr(78), "aX");
  EXPECT_EQ(h.RowTrimmed(6), "");
  EXPECT_EQ(c.screen.row, 7);  // "X" filled row 5, Enter ended row 6
}

TEST(PromptLine, EchoIntoTheBottomRightCornerDefersTheScroll) {
  Harness h;
  Console& c = h.console;
  c.ClearScreen();
  c.MoveCursor(3, 1);
  c.PrintText("top");
  c.MoveCursor(25, 78);
  // "2" fills column 80 and leaves the scroll pending; erasing it cancels
  // the wrap without a scroll, and "Z" fills the corner again.
  h.keys.Type("12");
  h.keys.Add(std::string(1, Backspace));
  h.keys.Type("Z\r");
  EXPECT_EQ(c.PromptLine(">"), "1Z");
  // Only Enter scrolled: once for the pending wrap, once for the new line.
  EXPECT_EQ(h.RowTrimmed(1), "top");
  EXPECT_EQ(h.Row(23).substr(77), ">1Z");
  EXPECT_EQ(h.RowTrimmed(24), "");
  EXPECT_EQ(h.RowTrimmed(25), "");
  EXPECT_EQ(c.screen.row, 25);
  EXPECT_EQ(c.screen.column, 1);
}

TEST(PromptLine, EchoPastTheBottomRightCornerScrollsAndErasesBackUp) {
  Harness h;
  Console& c = h.console;
  c.ClearScreen();
  c.MoveCursor(3, 1);
  c.PrintText("top");
  c.MoveCursor(25, 78);
  h.keys.Type("123");                     // "3" scrolls the screen and lands on row 25
  h.keys.Add(std::string(1, Backspace));  // erases "3"
  h.keys.Add(LeftKey());                  // back to the end of row 24: erases "2"
  h.keys.Type("X\r");
  EXPECT_EQ(c.PromptLine(">"), "1X");
  EXPECT_EQ(h.RowTrimmed(1), "top");  // scrolled twice: by "3", then by Enter
  EXPECT_EQ(h.Row(23).substr(77), ">1X");
  EXPECT_EQ(h.RowTrimmed(24), "");
  EXPECT_EQ(h.RowTrimmed(25), "");
}

}  // namespace
}  // namespace velk::test
