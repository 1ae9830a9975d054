// The CP437 glyph table: what every byte is drawn as, the line-drawing
// letters for terminals without the glyph, and the way back for typed
// characters.
#include <gtest/gtest.h>
#include <iconv.h>

#include <wchar.h>
#include <clocale>
#include <cwctype>
#include <set>
#include <string>

#include "console/cp437.h"

namespace velk {
namespace {

// Checks the code page 437 table in both directions, one character at a time and as whole UTF-8
// strings. Loops over the byte values hold the table to general rules, while lists of fixed values
// pin single entries and the refused inputs. The two paths treat byte 0 differently: as a glyph it
// is a space, but in text it stays U+0000, so that every byte string survives the round trip. The
// tests share nothing but the process locale, which the first one changes and puts back.
bool IsControl(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp < 0xA0); }

TEST(Cp437, EveryByteIsOnePrintableSingleWidthGlyph) {
  const char* previous = std::setlocale(LC_CTYPE, nullptr);
  // The string setlocale returns may be overwritten by the next call, so the name is copied before
  // the locale changes.
  std::string saved = previous ? previous : "C";
  // iswprint and wcwidth answer according to LC_CTYPE, so the checks below need a Unicode locale.
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr) << "needs the C.UTF-8 locale";
  for (int b = 0; b < 256; ++b) {
    char32_t cp = Cp437ToUnicode(static_cast<uint8_t>(b));
    EXPECT_FALSE(IsControl(cp)) << "byte " << b;
    EXPECT_TRUE(std::iswprint(static_cast<wint_t>(cp))) << "byte " << b;
    EXPECT_EQ(wcwidth(static_cast<wchar_t>(cp)), 1) << "byte " << b;
  }
  std::setlocale(LC_CTYPE, saved.c_str());
}

TEST(Cp437, KnownGlyphs) {
  EXPECT_EQ(Cp437ToUnicode(0x00), U' ');
  EXPECT_EQ(Cp437ToUnicode(0x01), U'\u263A');  // smiling face
  EXPECT_EQ(Cp437ToUnicode(0x07), U'\u2022');
  EXPECT_EQ(Cp437ToUnicode(0x0A), U'\u25D9');
  EXPECT_EQ(Cp437ToUnicode(0x0D), U'\u266A');
  EXPECT_EQ(Cp437ToUnicode(0x1B), U'\u2190');  // ESC shows as a left arrow
  EXPECT_EQ(Cp437ToUnicode(0x41), U'A');
  EXPECT_EQ(Cp437ToUnicode(0x7F), U'\u2302');
  EXPECT_EQ(Cp437ToUnicode(0x82), U'\u00E9');
  EXPECT_EQ(Cp437ToUnicode(0xC4), U'\u2500');
  EXPECT_EQ(Cp437ToUnicode(0xDB), U'\u2588');
  EXPECT_EQ(Cp437ToUnicode(0xFF), U'\u00A0');  // a blank
}

// The upper half must agree with the system's own CP437 converter.
TEST(Cp437, UpperHalfMatchesIconv) {
  // Naming the byte order keeps a byte order mark out of the result and lets the code point be put
  // together the same way on any host.
  iconv_t cd = iconv_open("UTF-32LE", "CP437");
  if (cd == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "iconv has no CP437";
  // Below 0x80 a converter gives control codes as themselves, where the table has glyphs, such as
  // U+263A for byte 1.
  for (int b = 0x80; b < 0x100; ++b) {
    char in = static_cast<char>(b);
    unsigned char out[8] = {};
    char* inPtr = &in;
    char* outPtr = reinterpret_cast<char*>(out);
    size_t inLeft = 1, outLeft = sizeof out;
    ASSERT_NE(iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft), static_cast<size_t>(-1)) << "byte " << b;
    // Byte 0x82 arrives as E9 00 00 00 and gives U+00E9. The last byte is widened first so that
    // its shift cannot reach the sign bit of an int.
    char32_t expected = out[0] | (out[1] << 8) | (out[2] << 16) | (static_cast<char32_t>(out[3]) << 24);
    EXPECT_EQ(Cp437ToUnicode(static_cast<uint8_t>(b)), expected) << "byte " << b;
  }
  iconv_close(cd);
}

TEST(Cp437, TypedCharactersMapBackToTheirByte) {
  std::set<char32_t> seen;
  // Byte 0 is left out because it draws the same space as 0x20, and the way back from a space
  // gives 0x20.
  for (int b = 1; b < 256; ++b) {
    char32_t cp = Cp437ToUnicode(static_cast<uint8_t>(b));
    EXPECT_TRUE(seen.insert(cp).second) << "byte " << b << " shares its glyph";
    auto back = Cp437FromUnicode(cp);
    ASSERT_TRUE(back.has_value()) << "byte " << b;
    EXPECT_EQ(*back, b);
  }
  EXPECT_EQ(Cp437FromUnicode(U' '), 0x20);
  for (char32_t none : {U'\0', U'\t', U'\x1b', U'\x7f', U'\u0085', U'\u4e2d', U'\u20ac', char32_t{0x1F600}}) {
    EXPECT_FALSE(Cp437FromUnicode(none).has_value()) << static_cast<uint32_t>(none);
  }
}

TEST(Cp437, LineDrawingLettersAreVt100Ones) {
  // Only letters the VT100 line-drawing set defines, and the lines every
  // frame uses among them.
  const std::string vt100 = "`afgjklmnopqrstuvwxyz{|}~+,-.0hi";
  for (int b = 0; b < 256; ++b) {
    char letter = LineDrawingLetter(static_cast<uint8_t>(b));
    // Zero means that the byte has no line-drawing letter, as for 'A' and 0x82 below.
    if (letter != 0) {
      EXPECT_NE(vt100.find(letter), std::string::npos) << "byte " << b;
    }
  }
  EXPECT_EQ(LineDrawingLetter(0xC4), 'q');
  // The double line shares the letter of the single one at 0xC4, so this mapping cannot be
  // reversed.
  EXPECT_EQ(LineDrawingLetter(0xCD), 'q');
  EXPECT_EQ(LineDrawingLetter(0xB3), 'x');
  EXPECT_EQ(LineDrawingLetter(0xDA), 'l');
  EXPECT_EQ(LineDrawingLetter(0xDB), '0');
  EXPECT_EQ(LineDrawingLetter('A'), 0);
  EXPECT_EQ(LineDrawingLetter(0x82), 0);
}

}  // namespace
}  // namespace velk

namespace velk {
namespace {

TEST(Cp437Text, EveryByteRoundTripsThroughUtf8) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::string utf8 = Cp437TextToUtf8(all);
  // The explicit length is needed because the text starts with a zero byte, which would end a
  // plain literal at once.
  EXPECT_EQ(utf8.substr(0, 4), std::string("\0\xE2\x98\xBA", 4)) << "byte 0 as U+0000, 1 as a smiling face";
  std::string problem;
  EXPECT_EQ(Cp437TextFromUtf8(utf8, problem), all) << problem;
  EXPECT_EQ(Cp437TextToUtf8("Caf\x82 \xC4\xFF"), "Caf\xC3\xA9 \xE2\x94\x80\xC2\xA0");
}

TEST(Cp437Text, RefusesWhatTheCodePageLacksAndWhatIsNoUtf8) {
  const struct {
    const char* utf8;
    const char* problem;
  } cases[] = {
      {"ab\xE2\x82\xAC", "position 3: U+20AC \"\xE2\x82\xAC\" has no code page 437 form"},
      {"\t", "position 1: U+0009 has no code page 437 form"},
      {"x\xC2\x85", "position 2: U+0085 has no code page 437 form"},
      {"\xF0\x9F\x98\x80", "position 1: U+1F600 \"\xF0\x9F\x98\x80\" has no code page 437 form"},
      {"a\xC3", "not UTF-8 at position 2"},             // cut off
      {"\xC0\xAF", "not UTF-8 at position 1"},          // overlong
      {"\xED\xA0\x80", "not UTF-8 at position 1"},      // a surrogate
      {"\xF4\x90\x80\x80", "not UTF-8 at position 1"},  // beyond U+10FFFF
      {"\x80", "not UTF-8 at position 1"},
  };
  // Positions count from 1, so the euro sign after "ab" is at 3. The message quotes a printable
  // character but gives a control by number only.
  for (const auto& c : cases) {
    std::string problem;
    EXPECT_EQ(Cp437TextFromUtf8(c.utf8, problem), std::nullopt) << c.utf8;
    EXPECT_EQ(problem, c.problem);
  }
}

}  // namespace
}  // namespace velk
