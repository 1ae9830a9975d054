/*
 * Decodes, encodes and escapes text bound for a terminal. The escaper walks the bytes once and
 * asks the decoder whether a byte of 0x80 or more starts a whole character; if not, that one byte
 * is written as hex and the scan goes on at the next. The one-argument form goes by the locale's
 * codeset, so setlocale has to run first for a UTF-8 locale to count.
 */
#include "console/terminal_text.h"

#include <langinfo.h>

#include <cstring>

namespace velk {

namespace {

void AppendHex(std::string& out, unsigned char byte) {
  constexpr char Digits[] = "0123456789abcdef";
  out += "\\x";
  out += Digits[byte >> 4];
  out += Digits[byte & 0x0F];
}

}  // namespace

// `text` must not be empty: its first byte is read before any size check. `ch` may be changed even
// when the result is 0.
size_t Utf8Length(std::string_view text, char32_t& ch) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || lead > 0xF4 || text.size() < length) return 0;
  // Keeps the payload bits of the lead byte: for E2 82 AC the mask is 0x7F >> 3 = 0x0F, leaving 2,
  // and the loop builds 0x82, then 0x20AC.
  ch = lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    ch = (ch << 6) | (byte(i) & 0x3F);
  }
  // Indexed by length: C0 80 decodes to 0, below the 0x80 a two-byte form must reach, so it is
  // refused.
  constexpr char32_t Smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (ch < Smallest[length] || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return 0;
  return length;
}

std::string Utf8Of(char32_t ch) {
  std::string out;
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    out += static_cast<char>(0xC0 | (ch >> 6));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    out += static_cast<char>(0xE0 | (ch >> 12));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (ch >> 18));
    out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  }
  return out;
}

std::string EscapedForTerminal(std::string_view text, bool utf8) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const unsigned char byte = static_cast<unsigned char>(text[i]);
    if (byte == '\\') {
      out += "\\\\";
      ++i;
    } else if (byte >= 0x20 && byte < 0x7F) {
      out += static_cast<char>(byte);
      ++i;
    } else if (char32_t ch = 0; utf8 && byte >= 0x80) {
      size_t length = Utf8Length(text.substr(i), ch);
      // C2 9B decodes to U+009B: C2 is escaped here, and 9B, which is no lead byte, on the next
      // round.
      if (length == 0 || ch <= 0x9F) {
        AppendHex(out, byte);
        ++i;
      } else {
        out.append(text.substr(i, length));
        i += length;
      }
    } else {
      AppendHex(out, byte);
      ++i;
    }
  }
  return out;
}

std::string EscapedForTerminal(std::string_view text) {
  return EscapedForTerminal(text, std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0);
}

}  // namespace velk
