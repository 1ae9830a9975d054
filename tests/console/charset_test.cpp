// The character sets: what each CP437 byte is sent as in each, what a typed
// byte stands for, and which set is chosen.
#include <gtest/gtest.h>

#include <string>

#include "console/charset.h"

namespace velk {
namespace {

Charset Latin1() {
  auto set = EightBitCharset("ISO-8859-1");
  if (!set) throw std::runtime_error("iconv has no ISO-8859-1");
  return *set;
}

struct GlyphCase {
  const char* set;
  uint8_t byte;
  std::string text;  // empty: drawn by the line-drawing letter, else "?"
  char letter;
};

TEST(Charset, GlyphsInEachSet) {
  const Charset utf8 = Utf8Charset(), cp437 = Cp437Charset(), ascii = AsciiCharset(), latin1 = Latin1();
  const GlyphCase cases[] = {
      {"utf-8", 'A', "A", 0},
      {"utf-8", 0x00, " ", 0},
      {"utf-8", 0x01, "\u263A", 0},
      {"utf-8", 0x82, "\u00E9", 0},
      {"utf-8", 0xC4, "\u2500", 'q'},
      {"utf-8", 0xFF, "\u00A0", 0},
      // Code page 437 goes out as it is, but for the bytes terminals act on.
      {"cp437", 0x82, "\x82", 0},
      {"cp437", 0xC4, "\xC4", 'q'},
      {"cp437", 0xFF, "\xFF", 0},
      {"cp437", 0x01, "", 0},
      {"cp437", 0x07, "", '~'},
      {"cp437", 0x0D, "", 0},
      {"cp437", 0x1B, "", ','},
      {"cp437", 0x7F, "", 0},
      // Latin-1 has these; lines and blocks come from the line-drawing set.
      {"latin1", 0x80, "\xC7", 0},
      {"latin1", 0x81, "\xFC", 0},
      {"latin1", 0x82, "\xE9", 0},
      {"latin1", 0xE1, "\xDF", 0},
      {"latin1", 0xF8, "\xB0", 'f'},
      {"latin1", 0xAB, "\xBD", 0},
      {"latin1", 0x14, "\xB6", 0},
      {"latin1", 0x15, "\xA7", 0},
      {"latin1", 0xFF, "\xA0", 0},
      {"latin1", 0xC4, "", 'q'},
      {"latin1", 0xDB, "", '0'},
      {"latin1", 0x01, "", 0},
      {"latin1", 0xE3, "", '{'},
      {"latin1", 0x00, " ", 0},
      {"ascii", 'z', "z", 0},
      {"ascii", 0x82, "", 0},
      {"ascii", 0xC4, "", 'q'},
      {"ascii", 0xFF, " ", 0},
  };
  for (const GlyphCase& c : cases) {
    const Charset& set = std::string(c.set) == "utf-8"   ? utf8
                         : std::string(c.set) == "cp437" ? cp437
                         : std::string(c.set) == "ascii" ? ascii
                                                         : latin1;
    EXPECT_EQ(set.glyphs[c.byte].text, c.text) << c.set << " byte " << int(c.byte);
    EXPECT_EQ(set.glyphs[c.byte].lineLetter, c.letter) << c.set << " byte " << int(c.byte);
  }
}

// No set sends a control byte as a glyph's text: C0 and DEL in none, C1
// in no one-byte set but code page 437, whose clients draw 0x80-0x9F.
TEST(Charset, NoGlyphIsAControl) {
  std::vector<Charset> sets{Utf8Charset(), Cp437Charset(), AsciiCharset(), Latin1()};
  for (const char* codeset : {"ISO-8859-15", "KOI8-R", "CP1252", "ANSI_X3.4-1968"}) {
    if (auto set = EightBitCharset(codeset)) sets.push_back(*set);
  }
  for (const Charset& set : sets) {
    for (int b = 0; b < 256; ++b) {
      for (unsigned char ch : set.glyphs[b].text) {
        const bool control = ch < 0x20 || ch == 0x7F || (set.kind == CharsetKind::EightBit && ch >= 0x80 && ch < 0xA0);
        EXPECT_FALSE(control) << set.name << " byte " << b;
      }
    }
  }
}

TEST(Charset, TypedBytes) {
  const Charset latin1 = Latin1();
  EXPECT_EQ(latin1.typedHigh[0xE9 - 0x80], U'\u00E9');
  EXPECT_EQ(latin1.typedHigh[0xA0 - 0x80], U'\u00A0');
  EXPECT_EQ(latin1.typedHigh[0x85 - 0x80], 0u);  // C1: no character
  const Charset cp437 = Cp437Charset();
  EXPECT_EQ(cp437.typedHigh[0x82 - 0x80], U'\u00E9');
  EXPECT_EQ(cp437.typedHigh[0xC4 - 0x80], U'\u2500');
  for (char32_t ch : AsciiCharset().typedHigh) EXPECT_EQ(ch, 0u);
}

TEST(Charset, Choice) {
  struct Case {
    const char* forced;
    const char* codeset;
    bool bbsClient;
    const char* name;
  };
  const Case cases[] = {
      {"", "UTF-8", false, "UTF-8"},           {"", "UTF-8", true, "CP437"},
      {"", "ISO-8859-1", true, "CP437"},       {"", "ANSI_X3.4-1968", true, "CP437"},
      {"", "ISO-8859-1", false, "ISO-8859-1"}, {"", "ANSI_X3.4-1968", false, "ANSI_X3.4-1968"},
      {"", "NO-SUCH-SET", false, "ASCII"},     {"cp437", "UTF-8", false, "CP437"},
      {"utf-8", "ISO-8859-1", true, "UTF-8"},  {"ascii", "UTF-8", false, "ASCII"},
      {"utf-8", "UTF-8", true, "UTF-8"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseCharset(c.forced, c.codeset, c.bbsClient).name, c.name)
        << c.forced << " " << c.codeset << " " << c.bbsClient;
  }
}

}  // namespace
}  // namespace velk
