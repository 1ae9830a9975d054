#include "console/charset.h"

#include <iconv.h>

#include "console/cp437.h"
#include "console/terminal_text.h"

namespace velk {

namespace {

// A byte a one-byte terminal shows as a character: not a C0 or C1 control
// (0x80-0x9F would act as controls on most such terminals), not DEL.
bool Printable(unsigned char byte) { return (byte >= 0x20 && byte < 0x7F) || byte >= 0xA0; }

// The ASCII part every set shares: printable ASCII as itself, byte 0 as a
// blank, and the line-drawing letter wherever the set may lack the glyph.
Charset BaseCharset(CharsetKind kind, std::string name) {
  Charset set;
  set.kind = kind;
  set.name = std::move(name);
  for (int b = 0; b < 256; ++b) {
    Glyph& g = set.glyphs[b];
    g.lineLetter = LineDrawingLetter(static_cast<uint8_t>(b));
    if (b >= 0x20 && b < 0x7F) g.text = std::string(1, static_cast<char>(b));
  }
  set.glyphs[0].text = " ";
  return set;
}

// One conversion with iconv: the output bytes, or nothing when the
// character has no form in the target set.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (Ok()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool Ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  std::optional<std::string> Convert(std::string in) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char out[16];
    char* inPtr = in.data();
    char* outPtr = out;
    size_t inLeft = in.size(), outLeft = sizeof out;
    if (iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) || inLeft != 0) return std::nullopt;
    return std::string(out, outPtr);
  }

 private:
  iconv_t cd_;
};

std::string Utf32Le(char32_t ch) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((ch >> (8 * i)) & 0xFF);
  return s;
}

}  // namespace

Charset Utf8Charset() {
  Charset set = BaseCharset(CharsetKind::Utf8, "UTF-8");
  for (int b = 1; b < 256; ++b) set.glyphs[b].text = Utf8Of(Cp437ToUnicode(static_cast<uint8_t>(b)));
  return set;
}

Charset Cp437Charset() {
  Charset set = BaseCharset(CharsetKind::Cp437, "CP437");
  // The upper half goes out as it is. The bytes below 0x20 and DEL stay
  // without a text: terminals act on them (bell, backspace, line feed,
  // escape, flow control), whatever they draw for the rest.
  for (int b = 0x80; b < 0x100; ++b) {
    set.glyphs[b].text = std::string(1, static_cast<char>(b));
    set.typedHigh[b - 0x80] = Cp437ToUnicode(static_cast<uint8_t>(b));
  }
  return set;
}

Charset AsciiCharset() {
  Charset set = BaseCharset(CharsetKind::EightBit, "ASCII");
  set.glyphs[0xFF].text = " ";  // the no-break space
  return set;
}

// A set of more than one byte per character (EUC, Shift-JIS) comes out as
// ASCII: its characters never convert to a single byte.
std::optional<Charset> EightBitCharset(const std::string& codeset) {
  Converter out(codeset.c_str(), "UTF-32LE");
  Converter in("UTF-32LE", codeset.c_str());
  if (!out.Ok() || !in.Ok()) return std::nullopt;
  Charset set = BaseCharset(CharsetKind::EightBit, codeset);
  for (int b = 1; b < 256; ++b) {
    if (!set.glyphs[b].text.empty()) continue;
    auto bytes = out.Convert(Utf32Le(Cp437ToUnicode(static_cast<uint8_t>(b))));
    if (bytes && bytes->size() == 1 && Printable(static_cast<unsigned char>((*bytes)[0]))) set.glyphs[b].text = *bytes;
  }
  if (set.glyphs[0xFF].text.empty()) set.glyphs[0xFF].text = " ";
  for (int b = 0x80; b < 0x100; ++b) {
    if (!Printable(static_cast<unsigned char>(b))) continue;
    auto wide = in.Convert(std::string(1, static_cast<char>(b)));
    if (!wide || wide->size() != 4) continue;
    char32_t ch = 0;
    for (int i = 0; i < 4; ++i) ch |= static_cast<char32_t>(static_cast<unsigned char>((*wide)[i])) << (8 * i);
    set.typedHigh[b - 0x80] = ch;
  }
  return set;
}

}  // namespace velk

namespace velk {

Charset ChooseCharset(const std::string& forced, const std::string& codeset, bool bbsClient) {
  if (forced == "cp437") return Cp437Charset();
  if (forced == "utf-8") return Utf8Charset();
  if (forced == "ascii") return AsciiCharset();
  if (bbsClient) return Cp437Charset();
  if (codeset == "UTF-8") return Utf8Charset();
  return EightBitCharset(codeset).value_or(AsciiCharset());
}

}  // namespace velk
