#include "console/cp437.h"

#include <array>
#include <cstdio>
#include <unordered_map>

#include "console/terminal_text.h"

namespace velk {

namespace {

// 0x00-0x1F: the symbols the PC shows for the control bytes.
constexpr std::array<char32_t, 32> LowGlyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

// 0x80-0xFF.
constexpr std::array<char32_t, 128> HighGlyphs = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

}  // namespace

// Double and mixed lines are drawn as single lines: the set has no double
// ones, and a single line keeps a frame readable.
char LineDrawingLetter(uint8_t b) {
  switch (b) {
    case 0xC4:
    case 0xCD:
      return 'q';  // horizontal
    case 0xB3:
    case 0xBA:
      return 'x';  // vertical
    case 0xDA:
    case 0xC9:
    case 0xD5:
    case 0xD6:
      return 'l';  // upper left
    case 0xBF:
    case 0xBB:
    case 0xB8:
    case 0xB7:
      return 'k';  // upper right
    case 0xC0:
    case 0xC8:
    case 0xD4:
    case 0xD3:
      return 'm';  // lower left
    case 0xD9:
    case 0xBC:
    case 0xBE:
    case 0xBD:
      return 'j';  // lower right
    case 0xC3:
    case 0xCC:
    case 0xC6:
    case 0xC7:
      return 't';  // tee pointing right
    case 0xB4:
    case 0xB9:
    case 0xB5:
    case 0xB6:
      return 'u';  // tee pointing left
    case 0xC2:
    case 0xCB:
    case 0xD1:
    case 0xD2:
      return 'w';  // tee pointing down
    case 0xC1:
    case 0xCA:
    case 0xCF:
    case 0xD0:
      return 'v';  // tee pointing up
    case 0xC5:
    case 0xCE:
    case 0xD8:
    case 0xD7:
      return 'n';  // cross
    case 0xB0:
      return 'h';  // light shade
    case 0xB1:
    case 0xB2:
      return 'a';  // checker board
    case 0xDB:
      return '0';  // solid block
    case 0xF8:
      return 'f';  // degree
    case 0xF1:
      return 'g';  // plus/minus
    case 0x07:
    case 0xF9:
    case 0xFA:
      return '~';  // bullet
    case 0x04:
      return '`';  // diamond
    case 0x18:
    case 0x1E:
      return '-';  // up arrow
    case 0x19:
    case 0x1F:
      return '.';  // down arrow
    case 0x1A:
    case 0x10:
      return '+';  // right arrow
    case 0x1B:
    case 0x11:
      return ',';  // left arrow
    case 0xF3:
      return 'y';  // less or equal
    case 0xF2:
      return 'z';  // greater or equal
    case 0xE3:
      return '{';  // pi
    case 0x9C:
      return '}';  // pound sign
    default:
      return 0;
  }
}

char32_t Cp437ToUnicode(uint8_t byte) {
  if (byte < 0x20) return LowGlyphs[byte];
  if (byte == 0x7F) return 0x2302;
  if (byte >= 0x80) return HighGlyphs[byte - 0x80];
  return byte;
}

std::optional<uint8_t> Cp437FromUnicode(char32_t ch) {
  if (ch >= 0x20 && ch < 0x7F) return static_cast<uint8_t>(ch);
  if (ch < 0xA0) return std::nullopt;  // controls, DEL and C1 have no glyph of their own
  static const std::unordered_map<char32_t, uint8_t> bytes = [] {
    std::unordered_map<char32_t, uint8_t> map;
    for (int b = 1; b < 256; ++b) map.emplace(Cp437ToUnicode(static_cast<uint8_t>(b)), static_cast<uint8_t>(b));
    return map;
  }();
  auto found = bytes.find(ch);
  if (found == bytes.end()) return std::nullopt;
  return found->second;
}

namespace {

// "U+20AC" and, for a character that is no control, the character itself.
std::string CharacterName(char32_t ch, std::string_view utf8) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(ch));
  return ch < 0xA0 ? std::string(text) : std::string(text) + " \"" + std::string(utf8) + "\"";
}

}  // namespace

std::string Cp437TextToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char b : bytes) out += Utf8Of(b == '\0' ? U'\0' : Cp437ToUnicode(static_cast<uint8_t>(b)));
  return out;
}

std::optional<std::string> Cp437TextFromUtf8(std::string_view utf8, std::string& problem) {
  std::string bytes;
  size_t character = 1;
  for (size_t pos = 0; pos < utf8.size(); ++character) {
    char32_t ch = static_cast<unsigned char>(utf8[pos]);
    const size_t length = ch < 0x80 ? 1 : Utf8Length(utf8.substr(pos), ch);
    if (length == 0) {
      problem = "not UTF-8 at position " + std::to_string(character);
      return std::nullopt;
    }
    const std::optional<uint8_t> b = ch == 0 ? std::optional<uint8_t>(0) : Cp437FromUnicode(ch);
    if (!b) {
      problem = "position " + std::to_string(character) + ": " + CharacterName(ch, utf8.substr(pos, length)) +
                " has no code page 437 form";
      return std::nullopt;
    }
    bytes += static_cast<char>(*b);
    pos += length;
  }
  return bytes;
}

}  // namespace velk
