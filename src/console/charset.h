#pragma once
// The terminal's character set: what each CP437 byte of a cell is sent as,
// and which character a typed byte stands for.
#include <array>
#include <optional>
#include <string>

namespace velk {

enum class CharsetKind {
  Utf8,      // every glyph as its Unicode character
  Cp437,     // the bytes themselves, for clients that show code page 437
  EightBit,  // a one-byte set such as ISO-8859-1 or plain ASCII
};

// How one CP437 byte is drawn. `text` is what the terminal is sent; empty
// where the set has no form for it, and then the line-drawing set's
// `lineLetter` draws it if the terminal has that letter, else "?".
struct Glyph {
  std::string text;
  char lineLetter = 0;
};

struct Charset {
  CharsetKind kind = CharsetKind::Utf8;
  std::string name;                 // "UTF-8", "CP437", or the codeset's name
  std::array<Glyph, 256> glyphs{};  // by CP437 byte
  // Cp437 and EightBit: the character a typed byte 0x80-0xFF stands for,
  // 0 where it stands for none (the byte is dropped). Utf8 decodes instead.
  std::array<char32_t, 128> typedHigh{};
};

Charset Utf8Charset();
Charset Cp437Charset();
Charset AsciiCharset();
// A one-byte character set by its codeset name (as nl_langinfo(CODESET)
// gives it); nothing when the system cannot convert to it or it is not a
// one-byte set.
std::optional<Charset> EightBitCharset(const std::string& codeset);

}  // namespace velk

namespace velk {

// The set to draw in: `forced` ("cp437", "utf-8" or "ascii") when given;
// else code page 437 for a BBS client type in any locale (the locale is the
// server's, the terminal type says what the client speaks), UTF-8 in a
// UTF-8 locale, and the locale's own set (`codeset`) otherwise.
Charset ChooseCharset(const std::string& forced, const std::string& codeset, bool bbsClient);

}  // namespace velk
