// Terminal input to DOS keys: the decoding table, driven by cases of key
// codes and character sequences as curses hands them over.
#include <gtest/gtest.h>
#include <curses.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "console/key_decoder.h"

namespace velk {
namespace {

KeyEvent Ch(int32_t ch) { return {false, ch}; }
KeyEvent Code(int32_t code) { return {true, code}; }
std::vector<KeyEvent> Chars(std::string_view text) {
  std::vector<KeyEvent> events;
  for (unsigned char ch : text) events.push_back(Ch(ch));
  return events;
}
std::string Ext(int scan) { return std::string(1, '\0') + static_cast<char>(scan); }

struct Case {
  const char* name;
  std::vector<KeyEvent> events;
  std::string key;
  size_t used;
};

void Check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    DecodedKey d = DecodeKey(c.events);
    EXPECT_EQ(d.key, c.key) << c.name;
    EXPECT_EQ(d.used, c.used) << c.name;
  }
}

TEST(KeyDecoder, OrdinaryCharacters) {
  Check({
      {"letter", {Ch('a')}, "a", 1},
      {"digit", {Ch('7')}, "7", 1},
      {"CR is Enter", {Ch('\r')}, "\r", 1},
      {"LF is Enter", {Ch('\n')}, "\r", 1},
      {"DEL is Backspace", {Ch(127)}, "\b", 1},
      {"Ctrl+H is Backspace", {Ch(8)}, "\b", 1},
      {"Ctrl+C is a key", {Ch(3)}, "\x03", 1},
      {"Tab", {Ch('\t')}, "\t", 1},
      {"Ctrl+@", {Ch(0)}, Ext(0x03), 1},
      {"e acute typed in UTF-8", {Ch(0xE9)}, "\x82", 1},
      {"smiling face", {Ch(0x263A)}, "\x01", 1},
      {"box line", {Ch(0x2500)}, "\xC4", 1},
      {"no CP437 form", {Ch(0x4E2D)}, "", 1},
      {"the glyph of Backspace's byte", {Ch(0x25D8)}, "", 1},
      {"the glyph of Enter's byte", {Ch(0x266A)}, "", 1},
      {"the glyph of Esc's byte", {Ch(0x2190)}, "", 1},
      {"the glyph of Tab's byte", {Ch(0x25CB)}, "\t", 1},
      {"C1 control", {Ch(0x9B)}, "", 1},
      {"only the first event counts", {Ch('x'), Ch('y')}, "x", 1},
  });
}

TEST(KeyDecoder, KeyCodes) {
  Check({
      {"Up", {Code(KEY_UP)}, Ext(0x48), 1},
      {"Down", {Code(KEY_DOWN)}, Ext(0x50), 1},
      {"Left", {Code(KEY_LEFT)}, Ext(0x4B), 1},
      {"Right", {Code(KEY_RIGHT)}, Ext(0x4D), 1},
      {"Home", {Code(KEY_HOME)}, Ext(0x47), 1},
      {"End", {Code(KEY_END)}, Ext(0x4F), 1},
      {"PgUp", {Code(KEY_PPAGE)}, Ext(0x49), 1},
      {"PgDn", {Code(KEY_NPAGE)}, Ext(0x51), 1},
      {"Ins", {Code(KEY_IC)}, Ext(0x52), 1},
      {"Del", {Code(KEY_DC)}, Ext(0x53), 1},
      {"F1", {Code(KEY_F(1))}, Ext(0x3B), 1},
      {"F10", {Code(KEY_F(10))}, Ext(0x44), 1},
      {"F11", {Code(KEY_F(11))}, Ext(0x85), 1},
      {"F12", {Code(KEY_F(12))}, Ext(0x86), 1},
      {"Alt+F1", {Code(KEY_F(49))}, Ext(0x68), 1},
      {"Alt+F10", {Code(KEY_F(58))}, Ext(0x71), 1},
      {"keypad Enter", {Code(KEY_ENTER)}, "\r", 1},
      {"Backspace key", {Code(KEY_BACKSPACE)}, "\b", 1},
      {"a code the table lacks", {Code(KEY_MOUSE)}, "", 1},
  });
  for (int n = 1; n <= 10; ++n) {
    EXPECT_EQ(DecodeKey(std::vector{Code(KEY_F(n))}).key, Ext(0x3A + n)) << "F" << n;
    EXPECT_EQ(DecodeKey(std::vector{Code(KEY_F(48 + n))}).key, Ext(0x67 + n)) << "Alt+F" << n;
  }
}

TEST(KeyDecoder, EscapeAloneAltAndRawSequences) {
  Check({
      {"lone Esc", {Ch(27)}, "\x1b", 1},
      {"Esc Esc: the first alone", {Ch(27), Ch(27)}, "\x1b", 1},
      {"Esc then a key code", {Ch(27), Code(KEY_UP)}, "\x1b", 1},
      {"Esc then a character without Alt form", {Ch(27), Ch('!')}, "\x1b", 1},
      {"Alt+a", {Ch(27), Ch('a')}, Ext(0x1E), 2},
      {"Alt+Shift+A", {Ch(27), Ch('A')}, Ext(0x1E), 2},
      {"Alt+m", {Ch(27), Ch('m'), Ch('x')}, Ext(0x32), 2},
      {"Alt+O alone", {Ch(27), Ch('O')}, Ext(0x18), 2},
      {"Alt+O then a digit", {Ch(27), Ch('O'), Ch('1')}, Ext(0x18), 2},
      {"Alt+1", {Ch(27), Ch('1')}, Ext(0x78), 2},
      {"Alt+0", {Ch(27), Ch('0')}, Ext(0x81), 2},
      {"Alt as ESC prefix on F1", {Ch(27), Code(KEY_F(1))}, Ext(0x68), 2},
      {"Alt as ESC prefix on F10", {Ch(27), Code(KEY_F(10))}, Ext(0x71), 2},
      {"raw Alt+F1", Chars("\x1b[1;3P"), Ext(0x68), 6},
      {"raw Alt+F6", Chars("\x1b[17;3~"), Ext(0x6D), 7},
      {"raw Up, CSI", Chars("\x1b[A"), Ext(0x48), 3},
      {"raw Up, SS3", Chars("\x1bOA"), Ext(0x48), 3},
      {"raw Home of screen", Chars("\x1b[1~"), Ext(0x47), 4},
      {"raw F1 of the Linux console", Chars("\x1b[[A"), Ext(0x3B), 4},
      {"raw sequence then typeahead", Chars("\x1b[Bq"), Ext(0x50), 3},
      {"unknown sequence is dropped whole", Chars("\x1b[1;5D"), "", 6},
      {"mouse-like report is dropped whole", Chars("\x1b[<0;3;4M"), "", 9},
      {"cut-off sequence is dropped", Chars("\x1b[1;3"), "", 5},
      {"Esc [ alone is dropped", Chars("\x1b["), "", 2},
      {"broken sequence stops before the odd event", {Ch(27), Ch('['), Ch('1'), Ch(0xE9)}, "", 3},
  });
}

TEST(KeyDecoder, AltLettersGiveThePcScanCodes) {
  // The PC numbers the letter keys row by row.
  const std::pair<const char*, int> rows[] = {{"qwertyuiop", 0x10}, {"asdfghjkl", 0x1E}, {"zxcvbnm", 0x2C}};
  int letters = 0;
  for (auto [row, first] : rows) {
    for (int i = 0; row[i]; ++i, ++letters) {
      std::vector<KeyEvent> lower{Ch(27), Ch(row[i])};
      std::vector<KeyEvent> upper{Ch(27), Ch(row[i] - 'a' + 'A')};
      EXPECT_EQ(DecodeKey(lower).key, Ext(first + i)) << "Alt+" << row[i];
      EXPECT_EQ(DecodeKey(upper).key, Ext(first + i)) << "Alt+Shift+" << row[i];
    }
  }
  EXPECT_EQ(letters, 26);
  const char digits[] = "1234567890";
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(DecodeKey(std::vector{Ch(27), Ch(digits[i])}).key, Ext(0x78 + i)) << "Alt+" << digits[i];
  }
}

// The table itself: a key code means one DOS key, a sequence appears once,
// and every sequence decodes to its key when it arrives as characters, so
// the key is the same whether or not curses knew the sequence.
TEST(KeyDecoder, TableIsConsistent) {
  std::map<int, std::string> byCode;
  std::set<std::string_view> sequences;
  for (const KeyBinding& b : KeyBindings()) {
    ASSERT_TRUE(b.keyCode != 0 || !b.sequence.empty());
    ASSERT_TRUE(b.dosKey.size() == 1 || (b.dosKey.size() == 2 && b.dosKey[0] == '\0'))
        << "sequence " << b.sequence.substr(1);
    if (b.keyCode != 0) {
      auto [it, fresh] = byCode.emplace(b.keyCode, std::string(b.dosKey));
      EXPECT_EQ(it->second, b.dosKey) << "key code " << b.keyCode;
      EXPECT_EQ(DosKeyForCode(b.keyCode), b.dosKey);
    }
    if (!b.sequence.empty()) {
      EXPECT_EQ(b.sequence[0], '\x1b');
      EXPECT_TRUE(sequences.insert(b.sequence).second) << "twice: " << b.sequence.substr(1);
      std::vector<KeyEvent> events = Chars(b.sequence);
      DecodedKey d = DecodeKey(events);
      EXPECT_EQ(d.key, b.dosKey) << "sequence " << b.sequence.substr(1);
      EXPECT_EQ(d.used, b.sequence.size()) << "sequence " << b.sequence.substr(1);
    }
  }
}

}  // namespace
}  // namespace velk
