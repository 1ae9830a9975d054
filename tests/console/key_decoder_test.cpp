// Typed bytes to DOS keys: the character set's decoding and the key table,
// as one table of byte sequences and the keys they give.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "console/key_parser.h"

namespace velk {
namespace {

// Plays typed bytes into a KeyParser and compares the DOS keys that come out. Case tables run
// through Check, which hands each case's reads to Keys; CheckEverySplit does the same with the
// bytes cut at each possible point, since the edges of a read must not change the result. Time
// enters only as a quiet drain, which settles input that could still grow. An ordinary key is a
// string of one byte, an extended key a zero byte and a scan code, as built here.
std::string Ext(int scan) { return std::string(1, '\0') + static_cast<char>(scan); }

// Between two reads the Esc delay passes only where Pause stands.
const std::string Pause = "<pause>";

// The reads are fed in order, and an entry equal to Pause stands for elapsed time instead of
// bytes. An empty list of keys means that the input must vanish without a trace.
struct Case {
  const char* name;
  std::vector<std::string> reads;
  std::vector<std::string> keys;
};

// The keys the reads give, the Esc delay passing after the last one.
std::vector<std::string> Keys(KeyParser& parser, const std::vector<std::string>& reads) {
  std::vector<std::string> keys;
  // With quiet false the parser may hold back an unfinished start; with true it must decide. Reads
  // of ESC and "a" therefore give one key, Alt+a, because the first drain yields nothing. With a
  // Pause between them, the quiet drain gives Esc and the "a" follows as its own key.
  auto drain = [&](bool quiet) {
    while (auto key = parser.Next(quiet)) keys.push_back(*key);
  };
  for (const std::string& read : reads) {
    if (read == Pause) {
      drain(true);
    } else {
      parser.Feed(read);
      drain(false);
    }
  }
  // Without this last quiet drain a lone Esc would stay inside the parser and be missing from the
  // result.
  drain(true);
  return keys;
}

void Check(const Charset& charset, const std::vector<Case>& cases, const KeyDecoder& decoder = KeyDecoder()) {
  for (const Case& c : cases) {
    // Each case gets a new parser, so half a sequence or a remembered CR cannot leak into the next
    // one.
    KeyParser parser(charset, decoder);
    EXPECT_EQ(Keys(parser, c.reads), c.keys) << c.name;
  }
}

TEST(KeyDecoder, OrdinaryCharactersInUtf8) {
  // Literals are broken after a hex escape where the next letter is itself a hex digit: "\x80cd"
  // would be read as one escape. The glyphs of the Backspace, Enter and Esc bytes give no key,
  // since their code page bytes 0x08, 0x0D and 0x1B would act as those keys. The glyph of Tab's
  // byte is let through as a Tab.
  Check(Utf8Charset(), {
                           {"letter", {"a"}, {"a"}},
                           {"a burst is every key of it", {"q7 \t"}, {"q", "7", " ", "\t"}},
                           {"CR is Enter", {"\r"}, {"\r"}},
                           {"LF (Ctrl+J) is a character of its own", {"\n"}, {"\n"}},
                           {"DEL is Backspace", {"\x7f"}, {"\b"}},
                           {"Ctrl+H is Backspace", {"\b"}, {"\b"}},
                           {"Ctrl+C is a key", {"\x03"}, {"\x03"}},
                           {"Ctrl+@", {std::string(1, '\0')}, {Ext(0x03)}},
                           {"e acute", {"\u00E9"}, {"\x82"}},
                           {"smiling face", {"\u263A"}, {"\x01"}},
                           {"box line", {"\u2500"}, {"\xC4"}},
                           {"no CP437 form", {"\u4E2D"}, {}},
                           {"the glyph of Backspace's byte", {"\u25D8"}, {}},
                           {"the glyph of Enter's byte", {"\u266A"}, {}},
                           {"the glyph of Esc's byte", {"\u2190"}, {}},
                           {"the glyph of Tab's byte", {"\u25CB"}, {"\t"}},
                           {"C1 control", {"\u009B"}, {}},
                           // A byte that makes no character goes alone; the rest of the read stays.
                           {"stray byte in a burst",
                            {"ab\x80"
                             "cd\r"},
                            {"a", "b", "c", "d", "\r"}},
                           {"character cut off by a letter",
                            {"\xE2\x94"
                             "a"},
                            {"a"}},
                           {"character cut off at the end", {"x\xE2\x94"}, {"x"}},
                           {"character split over two reads", {"\xE2\x94", "\x80"}, {"\xC4"}},
                           {"character split by a pause", {"\xE2\x94", Pause, "\x80z"}, {"z"}},
                           {"overlong form",
                            {"\xC0\x80"
                             "b"},
                            {"b"}},
                           {"surrogate",
                            {"\xED\xA0\x80"
                             "c"},
                            {"c"}},
                           {"beyond U+10FFFF",
                            {"\xF4\x90\x80\x80"
                             "d"},
                            {"d"}},
                           {"bytes no UTF-8 has",
                            {"\xFE\xFF"
                             "e"},
                            {"e"}},
                       });
}

TEST(KeyDecoder, OneByteCharacterSets) {
  // Here the typed byte already is the code page byte and passes unchanged, while Latin-1 below
  // has to turn 0xE9 into 0x82.
  Check(Cp437Charset(), {
                            {"code page byte typed", {"\x82\xC4\x01"}, {"\x82", "\xC4", "\x01"}},
                            {"sequences as anywhere", {"\x1b[A"}, {Ext(0x48)}},
                        });
  auto latin1 = EightBitCharset("ISO-8859-1");
  // The set is optional and is dereferenced next, so the test must stop here if there is none.
  ASSERT_TRUE(latin1.has_value());
  Check(*latin1, {
                     {"e acute", {"\xE9"}, {"\x82"}},
                     {"no CP437 form", {"\xA4"}, {}},
                     {"C1 byte dropped alone",
                      {"ab\x85"
                       "cd\r"},
                      {"a", "b", "c", "d", "\r"}},
                 });
  // In this set a byte from 0x80 up makes no character, so 0x82 is dropped alone, although it is a
  // valid key byte in code page 437.
  Check(AsciiCharset(), {
                            {"stray byte in the C locale",
                             {"ab\x82"
                              "cd\r"},
                             {"a", "b", "c", "d", "\r"}},
                        });
}

TEST(KeyDecoder, EscapeAloneAltAndSequences) {
  // ESC can be a key, an Alt prefix or the start of a sequence, and what follows decides. ESC O
  // shows all of it: alone it is Alt+O (0x18), before "1" it is Alt+O and then the digit, before
  // "A" it is Up, and before "z" it is an unknown sequence that disappears whole. A second ESC in
  // front means Alt only where such a key exists: before F1 it gives 0x68, but before an arrow it
  // stays a separate Esc.
  Check(Utf8Charset(), {
                           {"lone Esc", {"\x1b"}, {"\x1b"}},
                           {"Esc, a pause, then a letter", {"\x1b", Pause, "a"}, {"\x1b", "a"}},
                           {"Esc, a pause, then a sequence's rest", {"\x1b", Pause, "[A"}, {"\x1b", "[", "A"}},
                           {"Esc Esc", {"\x1b\x1b"}, {"\x1b", "\x1b"}},
                           {"Esc then an arrow", {"\x1b\x1b[A"}, {"\x1b", Ext(0x48)}},
                           {"Esc then a character without Alt form", {"\x1b!"}, {"\x1b", "!"}},
                           {"Alt+a",
                            {"\x1b"
                             "a"},
                            {Ext(0x1E)}},
                           {"Alt+a split over two reads", {"\x1b", "a"}, {Ext(0x1E)}},
                           {"Alt+Shift+A",
                            {"\x1b"
                             "A"},
                            {Ext(0x1E)}},
                           {"Alt+m then x", {"\x1bmx"}, {Ext(0x32), "x"}},
                           {"Alt+O alone", {"\x1bO"}, {Ext(0x18)}},
                           {"Alt+O then a digit", {"\x1bO1"}, {Ext(0x18), "1"}},
                           {"Alt+1",
                            {"\x1b"
                             "1"},
                            {Ext(0x78)}},
                           {"Alt+0",
                            {"\x1b"
                             "0"},
                            {Ext(0x81)}},
                           {"Alt as an Esc before F1", {"\x1b\x1bOP"}, {Ext(0x68)}},
                           {"Alt as an Esc before F10", {"\x1b\x1b[21~"}, {Ext(0x71)}},
                           {"Alt+F1", {"\x1b[1;3P"}, {Ext(0x68)}},
                           {"Alt+F6", {"\x1b[17;3~"}, {Ext(0x6D)}},
                           {"Up, CSI", {"\x1b[A"}, {Ext(0x48)}},
                           {"Up, SS3", {"\x1bOA"}, {Ext(0x48)}},
                           {"Up split over reads", {"\x1b", "[", "A"}, {Ext(0x48)}},
                           {"Home of screen", {"\x1b[1~"}, {Ext(0x47)}},
                           {"F1 of the Linux console", {"\x1b[[A"}, {Ext(0x3B)}},
                           {"sequence then typeahead", {"\x1b[Bq"}, {Ext(0x50), "q"}},
                           {"arrows in a burst", {"\x1b[C\x1b[C\x1b[D"}, {Ext(0x4D), Ext(0x4D), Ext(0x4B)}},
                           {"unknown sequence dropped whole", {"\x1b[1;5Dz"}, {"z"}},
                           {"mouse-like report dropped whole", {"\x1b[<0;3;4Mz"}, {"z"}},
                           {"unknown SS3 dropped", {"\x1bOzy"}, {"y"}},
                           {"cut-off sequence dropped", {"\x1b[1;3"}, {}},
                           {"Esc [ alone dropped", {"\x1b["}, {}},
                           {"broken sequence stops before the odd character", {"\x1b[1\u00E9"}, {"\x82"}},
                       });
}

TEST(KeyDecoder, TheTerminalsOwnSequencesComeFirst) {
  // Pairs of a capability name and the string this terminal sends for it. They win over the
  // built-in table: ESC [ 1 ~ is Home (0x47) there, but F2 (0x3C) here. The kbs string is a single
  // byte without ESC, so it takes the path of ordinary characters and still gives Backspace.
  const KeyDecoder decoder({{"kich1", "\x1b[L"}, {"kf1", "\x1b[[A"}, {"kf2", "\x1b[1~"}, {"kbs", "\x7f"}});
  Check(Utf8Charset(),
        {
            {"Insert of the ANSI description", {"\x1b[L"}, {Ext(0x52)}},
            {"a sequence the table has for another key", {"\x1b[1~"}, {Ext(0x3C)}},
            {"table sequences stay", {"\x1b[A"}, {Ext(0x48)}},
            {"one-byte key strings are characters", {"\x7f"}, {"\b"}},
        },
        decoder);
}

TEST(KeyDecoder, AltLettersGiveThePcScanCodes) {
  // The PC numbers the letter keys row by row.
  const std::pair<const char*, int> rows[] = {{"qwertyuiop", 0x10}, {"asdfghjkl", 0x1E}, {"zxcvbnm", 0x2C}};
  const KeyDecoder decoder;
  for (auto [row, first] : rows) {
    // Scan codes run on without a gap within a row, so q is 0x10, w is 0x11 and p, the tenth, is
    // 0x19.
    for (int i = 0; row[i]; ++i) {
      const std::u32string lower{U'\x1b', static_cast<char32_t>(row[i])};
      const std::u32string upper{U'\x1b', static_cast<char32_t>(row[i] - 'a' + 'A')};
      // Decode takes whole characters, so neither a character set nor a parser is involved. Both
      // cases of a letter must give the same key.
      EXPECT_EQ(decoder.Decode(lower, false).key, Ext(first + i)) << "Alt+" << row[i];
      EXPECT_EQ(decoder.Decode(upper, false).key, Ext(first + i)) << "Alt+Shift+" << row[i];
    }
  }
  const char digits[] = "1234567890";
  // Zero stands last, as on the keyboard, so it gets 0x78 + 9 = 0x81.
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(decoder.Decode(std::u32string{U'\x1b', static_cast<char32_t>(digits[i])}, false).key, Ext(0x78 + i))
        << "Alt+" << digits[i];
  }
}

// Every way of cutting `bytes` into two reads, and into one read a byte.
std::vector<std::vector<std::string>> Splits(const std::string& bytes) {
  std::vector<std::vector<std::string>> splits{{bytes}};
  // For "abc" the result is {abc}, {a, bc}, {ab, c} and {a, b, c}. A single byte skips this loop
  // and is simply listed twice.
  for (size_t at = 1; at < bytes.size(); ++at) splits.push_back({bytes.substr(0, at), bytes.substr(at)});
  std::vector<std::string> bytewise;
  for (char ch : bytes) bytewise.emplace_back(1, ch);
  splits.push_back(bytewise);
  return splits;
}

// Each case's bytes give its keys however they are split into reads.
void CheckEverySplit(const Charset& charset,
                     const std::vector<std::pair<std::string, std::vector<std::string>>>& cases) {
  for (const auto& [bytes, keys] : cases) {
    for (const auto& reads : Splits(bytes)) {
      // A new parser for each split; no Pause is inserted, so only the edges of the reads differ.
      KeyParser parser(charset, KeyDecoder());
      EXPECT_EQ(Keys(parser, reads), keys)
          << "bytes " << testing::PrintToString(bytes) << " in " << reads.size() << " reads";
    }
  }
}

TEST(KeyDecoder, EnterIsCrAndTelnetsCrLfOrCrNulIsOneEnter) {
  const std::string nul(1, '\0');
  // A CR takes exactly one LF or NUL right after it, even from a later read. That is why "\r\n\n"
  // still gives Ctrl+J for the second LF, and "\n\r" gives two keys. The NUL is joined on as a
  // string because inside a literal it would end the text.
  CheckEverySplit(Utf8Charset(), {
                                     {"a\r\nb", {"a", "\r", "b"}},
                                     {"a\r" + nul + "b", {"a", "\r", "b"}},
                                     {"\r\n\r\n", {"\r", "\r"}},
                                     {"\r\r\n", {"\r", "\r"}},
                                     {"\r\n\n", {"\r", "\n"}},
                                     {"ab\ncd\r", {"a", "b", "\n", "c", "d", "\r"}},
                                     {"\n\r", {"\n", "\r"}},
                                     {"\r\x1b[A", {"\r", Ext(0x48)}},
                                 });
  // The parser must forget the CR once a quiet drain has passed. It also has to remember the byte
  // and not the key: the keypad's Enter gives "\r" from ESC O M, and an LF after it is kept.
  Check(Utf8Charset(), {
                           // A pause between them: Enter, then Ctrl+J or Ctrl+@ typed.
                           {"LF after a pause", {"\r", Pause, "\n"}, {"\r", "\n"}},
                           {"NUL after a pause", {"\r", Pause, nul}, {"\r", Ext(0x03)}},
                           {"NUL without CR", {nul}, {Ext(0x03)}},
                           {"Enter of the keypad is not a CR", {"\x1bOM\n"}, {"\r", "\n"}},
                       });
}

TEST(KeyDecoder, TerminalStringsAreDroppedWholeHoweverSplit) {
  // Each reply between "a" and "z": only those two are keys.
  const std::vector<std::string> replies = {
      "\x1b]11;rgb:0000/0000/0000\x1b\\",  // OSC, ST
      "\x1b]2;title\x07",                  // OSC, BEL
      "\x1bP1+r524742\x1b\\",              // DCS
      "\x1bPq#0;2;0;0;0~-\x1b\\",          // DCS with a letter after P
      "\x1bXsos\x1b\\",                    // SOS
      "\x1b^pm\x07",                       // PM
      "\x1b_apc\x1b\\",                    // APC
      "\x1b]0;\xC3\x9C ok\x07",            // text inside, a 0x9C among its bytes
      "\x1b]11;x\xC2\x9C",                 // ended by the one-character ST
  };
  std::vector<std::pair<std::string, std::vector<std::string>>> utf8;
  // The letters on both sides show that a reply neither disturbs the key before it nor swallows
  // the one after it.
  for (const std::string& reply : replies) utf8.push_back({"a" + reply + "z", {"a", "z"}});
  // A reply's end as an Esc that starts something else: that is kept.
  utf8.push_back({"\x1b]11;x\x1b[Az", {Ext(0x48), "z"}});
  // The end of a string has to be looked for in decoded characters: the 0x9C inside C3 9C belongs
  // to a letter, while C2 9C is U+009C and ends the string.
  CheckEverySplit(Utf8Charset(), utf8);
  // In a one-byte set the byte 0x9C ends a string and is a character
  // elsewhere (the pound sign in code page 437).
  CheckEverySplit(Cp437Charset(), {
                                      {"a\x1b]11;x\x9C\x9C", {"a", "\x9C"}},
                                      {"a\x1bP1$r0m\x1b\\z", {"a", "z"}},
                                  });
}

TEST(KeyDecoder, TerminalStringsEndAtAPauseOrTheBound) {
  // The letter after ESC opens a string only if more follows. When the quiet drain comes first,
  // ESC P is Alt+P (0x19), and ESC ] falls apart into two keys because ] has no Alt form.
  Check(Utf8Charset(), {
                           {"a pause cuts a string off", {"\x1b]11;rgb:00", Pause, "q"}, {"q"}},
                           {"a pause after a half ST", {"\x1b]11;x\x1b", Pause, "\\q"}, {"\\", "q"}},
                           // Alone, ESC and the letter are Alt with it, or Esc and the character.
                           {"Alt+Shift+P", {"\x1bP"}, {Ext(0x19)}},
                           {"Alt+Shift+X split", {"\x1b", "X"}, {Ext(0x2D)}},
                           {"Esc and ]", {"\x1b]"}, {"\x1b", "]"}},
                       });
  // A string that never ends is dropped up to the bound; the rest are keys.
  const std::string runaway = "\x1b]" + std::string(MaxTerminalString, 'x') + "qw";
  KeyParser parser(Utf8Charset(), KeyDecoder());
  // The bound does not count the two opening bytes: exactly MaxTerminalString characters vanish
  // and "q" is the first key.
  EXPECT_EQ(Keys(parser, {runaway}), (std::vector<std::string>{"q", "w"}));
}

// A terminal's answers to status and attribute requests are never keys,
// and keys that look like them stay keys; the status answers are counted
// however the bytes are split into reads, and whether they come between
// keys or late, after the keys typed since.
TEST(KeyDecoder, StatusAnswersAreCountedAndNeverKeys) {
  struct AnswerCase {
    std::string bytes;
    std::vector<std::string> keys;
    int answers;
  };
  const std::vector<AnswerCase> cases = {
      {"\x1b[0n", {}, 1},
      {"a\x1b[0nb", {"a", "b"}, 1},
      {"\x1b[B\x1b[0n\x1b[B\x1b[B\x1b[0n", {Ext(0x50), Ext(0x50), Ext(0x50)}, 2},
      {"\x1b[3n\r", {"\r"}, 1},  // a terminal in trouble still answers
      {"a\x1b[?1;2c\x1b[>0;95;0cb", {"a", "b"}, 0},
      {"\x1b[12;34n", {}, 0},
      // Ctrl+F3, Shift+F3 and F3 with other modifiers: the very bytes a
      // cursor position answer would be.
      {"\x1b[1;5R\x1b[1;2R", {Ext(0x60), Ext(0x56)}, 0},
      {"\x1b[1;5R\x1b[0n", {Ext(0x60)}, 1},
      {"\x1b[2~\x1b[0n\x1b[5~", {Ext(0x52), Ext(0x49)}, 1},
      // A cursor position that no key's sequence is: an answer.
      {"a\x1b[14;10Rb", {"a", "b"}, 1},
  };
  for (const AnswerCase& c : cases) {
    for (const auto& reads : Splits(c.bytes)) {
      KeyParser parser(Utf8Charset(), KeyDecoder());
      EXPECT_EQ(Keys(parser, reads), c.keys) << testing::PrintToString(c.bytes) << " in " << reads.size() << " reads";
      EXPECT_EQ(parser.TakeStatusAnswers(), c.answers) << testing::PrintToString(c.bytes);
      EXPECT_EQ(parser.TakeStatusAnswers(), 0);
    }
  }
  KeyParser parser(Utf8Charset(), KeyDecoder());
  EXPECT_TRUE(parser.ReadsAsKey("\x1b[1;5R"));
  EXPECT_FALSE(parser.ReadsAsKey("\x1b[14;10R"));
  // Cut off by a pause, an answer's start is dropped, not typed.
  Check(Utf8Charset(), {
                           {"half an answer", {"\x1b[0", Pause, "q"}, {"q"}},
                           {"half an attribute answer", {"\x1b[?1;", Pause, "q"}, {"q"}},
                           {"Esc alone is still Esc", {"\x1b", Pause, "q"}, {"\x1b", "q"}},
                       });
}

// The table itself: a key name means one DOS key, a sequence appears once,
// and every sequence decodes to its key, whole or split into reads.
TEST(KeyDecoder, TableIsConsistent) {
  std::map<std::string_view, std::string_view> byCap;
  std::set<std::string_view> sequences;
  for (const KeyBinding& b : KeyBindings()) {
    ASSERT_TRUE(!b.capName.empty() || !b.sequence.empty());
    // These are the only two shapes a DOS key has: one byte, or a zero byte and a scan code.
    ASSERT_TRUE(b.dosKey.size() == 1 || (b.dosKey.size() == 2 && b.dosKey[0] == '\0'))
        << "sequence " << b.sequence.substr(1);
    if (!b.capName.empty()) {
      // emplace keeps the entry that is already there, so a name that comes up again is compared
      // with the key it had first. Names may repeat, as one key can have several sequences, but
      // they must agree.
      auto [it, fresh] = byCap.emplace(b.capName, b.dosKey);
      EXPECT_EQ(it->second, b.dosKey) << b.capName;
      EXPECT_EQ(DosKeyForCap(b.capName), b.dosKey);
    }
    // An entry with only a capability name has no bytes of its own to test; its sequence comes
    // from the terminal's description.
    if (b.sequence.empty()) continue;
    // Without a leading ESC the bytes would be taken as ordinary characters and never looked up as
    // a sequence.
    EXPECT_EQ(b.sequence[0], '\x1b');
    EXPECT_TRUE(sequences.insert(b.sequence).second) << "twice: " << b.sequence.substr(1);
    std::vector<std::string> bytewise;
    for (char ch : b.sequence) bytewise.emplace_back(1, ch);
    // Fed byte by byte, each unfinished start must be held back. If one were given out early, the
    // result would have more than the single key expected.
    for (const auto& reads : {std::vector<std::string>{std::string(b.sequence)}, bytewise}) {
      KeyParser parser(Utf8Charset(), KeyDecoder());
      EXPECT_EQ(Keys(parser, reads), std::vector<std::string>{std::string(b.dosKey)})
          << "sequence " << b.sequence.substr(1);
    }
  }
}

}  // namespace
}  // namespace velk
