#include "console/key_decoder.h"

#include <curses.h>

#include <array>

#include "console/cp437.h"

namespace velk {

using namespace std::string_view_literals;

namespace {

// Every key the program can tell apart. Key codes first, then the byte
// sequences of xterm-style terminals (bound to their key code when the
// terminal description lacks them), then Alt with a character.
constexpr auto Table = std::to_array<KeyBinding>({
    {KEY_ENTER, "\x1bOM"sv, "\r"sv},
    {KEY_BACKSPACE, ""sv, "\b"sv},
    {KEY_BTAB, "\x1b[Z"sv, "\0\x0F"sv},

    {KEY_UP, "\x1b[A"sv, "\0\x48"sv},
    {KEY_UP, "\x1bOA"sv, "\0\x48"sv},
    {KEY_DOWN, "\x1b[B"sv, "\0\x50"sv},
    {KEY_DOWN, "\x1bOB"sv, "\0\x50"sv},
    {KEY_RIGHT, "\x1b[C"sv, "\0\x4D"sv},
    {KEY_RIGHT, "\x1bOC"sv, "\0\x4D"sv},
    {KEY_LEFT, "\x1b[D"sv, "\0\x4B"sv},
    {KEY_LEFT, "\x1bOD"sv, "\0\x4B"sv},
    {KEY_HOME, "\x1b[H"sv, "\0\x47"sv},
    {KEY_HOME, "\x1bOH"sv, "\0\x47"sv},
    {KEY_HOME, "\x1b[1~"sv, "\0\x47"sv},
    {KEY_HOME, "\x1b[7~"sv, "\0\x47"sv},
    {KEY_END, "\x1b[F"sv, "\0\x4F"sv},
    {KEY_END, "\x1bOF"sv, "\0\x4F"sv},
    {KEY_END, "\x1b[4~"sv, "\0\x4F"sv},
    {KEY_END, "\x1b[8~"sv, "\0\x4F"sv},
    {KEY_PPAGE, "\x1b[5~"sv, "\0\x49"sv},
    {KEY_NPAGE, "\x1b[6~"sv, "\0\x51"sv},
    {KEY_IC, "\x1b[2~"sv, "\0\x52"sv},
    {KEY_DC, "\x1b[3~"sv, "\0\x53"sv},
    // The keypad with Num Lock off.
    {KEY_A1, ""sv, "\0\x47"sv},
    {KEY_A3, ""sv, "\0\x49"sv},
    {KEY_B2, "\x1b[E"sv, "\0\x4C"sv},
    {KEY_C1, ""sv, "\0\x4F"sv},
    {KEY_C3, ""sv, "\0\x51"sv},

    // F1-F12; F1-F4 also in the form older terminals send.
    {KEY_F(1), "\x1bOP"sv, "\0\x3B"sv},
    {KEY_F(1), "\x1b[11~"sv, "\0\x3B"sv},
    {KEY_F(1), "\x1b[[A"sv, "\0\x3B"sv},
    {KEY_F(2), "\x1bOQ"sv, "\0\x3C"sv},
    {KEY_F(2), "\x1b[12~"sv, "\0\x3C"sv},
    {KEY_F(2), "\x1b[[B"sv, "\0\x3C"sv},
    {KEY_F(3), "\x1bOR"sv, "\0\x3D"sv},
    {KEY_F(3), "\x1b[13~"sv, "\0\x3D"sv},
    {KEY_F(3), "\x1b[[C"sv, "\0\x3D"sv},
    {KEY_F(4), "\x1bOS"sv, "\0\x3E"sv},
    {KEY_F(4), "\x1b[14~"sv, "\0\x3E"sv},
    {KEY_F(4), "\x1b[[D"sv, "\0\x3E"sv},
    {KEY_F(5), "\x1b[15~"sv, "\0\x3F"sv},
    {KEY_F(5), "\x1b[[E"sv, "\0\x3F"sv},
    {KEY_F(6), "\x1b[17~"sv, "\0\x40"sv},
    {KEY_F(7), "\x1b[18~"sv, "\0\x41"sv},
    {KEY_F(8), "\x1b[19~"sv, "\0\x42"sv},
    {KEY_F(9), "\x1b[20~"sv, "\0\x43"sv},
    {KEY_F(10), "\x1b[21~"sv, "\0\x44"sv},
    {KEY_F(11), "\x1b[23~"sv, "\0\x85"sv},
    {KEY_F(12), "\x1b[24~"sv, "\0\x86"sv},

    // Shift+F1-F12: curses numbers them F13-F24.
    {KEY_F(13), "\x1b[1;2P"sv, "\0\x54"sv},
    {KEY_F(14), "\x1b[1;2Q"sv, "\0\x55"sv},
    {KEY_F(15), "\x1b[1;2R"sv, "\0\x56"sv},
    {KEY_F(16), "\x1b[1;2S"sv, "\0\x57"sv},
    {KEY_F(17), "\x1b[15;2~"sv, "\0\x58"sv},
    {KEY_F(18), "\x1b[17;2~"sv, "\0\x59"sv},
    {KEY_F(19), "\x1b[18;2~"sv, "\0\x5A"sv},
    {KEY_F(20), "\x1b[19;2~"sv, "\0\x5B"sv},
    {KEY_F(21), "\x1b[20;2~"sv, "\0\x5C"sv},
    {KEY_F(22), "\x1b[21;2~"sv, "\0\x5D"sv},
    {KEY_F(23), "\x1b[23;2~"sv, "\0\x87"sv},
    {KEY_F(24), "\x1b[24;2~"sv, "\0\x88"sv},

    // Ctrl+F1-F12: F25-F36.
    {KEY_F(25), "\x1b[1;5P"sv, "\0\x5E"sv},
    {KEY_F(26), "\x1b[1;5Q"sv, "\0\x5F"sv},
    {KEY_F(27), "\x1b[1;5R"sv, "\0\x60"sv},
    {KEY_F(28), "\x1b[1;5S"sv, "\0\x61"sv},
    {KEY_F(29), "\x1b[15;5~"sv, "\0\x62"sv},
    {KEY_F(30), "\x1b[17;5~"sv, "\0\x63"sv},
    {KEY_F(31), "\x1b[18;5~"sv, "\0\x64"sv},
    {KEY_F(32), "\x1b[19;5~"sv, "\0\x65"sv},
    {KEY_F(33), "\x1b[20;5~"sv, "\0\x66"sv},
    {KEY_F(34), "\x1b[21;5~"sv, "\0\x67"sv},
    {KEY_F(35), "\x1b[23;5~"sv, "\0\x89"sv},
    {KEY_F(36), "\x1b[24;5~"sv, "\0\x8A"sv},

    // Alt+F1-F12: F49-F60.
    {KEY_F(49), "\x1b[1;3P"sv, "\0\x68"sv},
    {KEY_F(50), "\x1b[1;3Q"sv, "\0\x69"sv},
    {KEY_F(51), "\x1b[1;3R"sv, "\0\x6A"sv},
    {KEY_F(52), "\x1b[1;3S"sv, "\0\x6B"sv},
    {KEY_F(53), "\x1b[15;3~"sv, "\0\x6C"sv},
    {KEY_F(54), "\x1b[17;3~"sv, "\0\x6D"sv},
    {KEY_F(55), "\x1b[18;3~"sv, "\0\x6E"sv},
    {KEY_F(56), "\x1b[19;3~"sv, "\0\x6F"sv},
    {KEY_F(57), "\x1b[20;3~"sv, "\0\x70"sv},
    {KEY_F(58), "\x1b[21;3~"sv, "\0\x71"sv},
    {KEY_F(59), "\x1b[23;3~"sv, "\0\x8B"sv},
    {KEY_F(60), "\x1b[24;3~"sv, "\0\x8C"sv},

    // Alt+letter, Alt+digit: ESC and the character (upper-case letters are
    // looked up as lower-case ones, as the PC gives Alt+Shift+A the scan
    // code of Alt+A).
    {0, "\x1b" "q"sv, "\0\x10"sv}, {0, "\x1b" "w"sv, "\0\x11"sv},
    {0, "\x1b" "e"sv, "\0\x12"sv}, {0, "\x1b" "r"sv, "\0\x13"sv},
    {0, "\x1b" "t"sv, "\0\x14"sv}, {0, "\x1b" "y"sv, "\0\x15"sv},
    {0, "\x1b" "u"sv, "\0\x16"sv}, {0, "\x1b" "i"sv, "\0\x17"sv},
    {0, "\x1b" "o"sv, "\0\x18"sv}, {0, "\x1b" "p"sv, "\0\x19"sv},
    {0, "\x1b" "a"sv, "\0\x1E"sv}, {0, "\x1b" "s"sv, "\0\x1F"sv},
    {0, "\x1b" "d"sv, "\0\x20"sv}, {0, "\x1b" "f"sv, "\0\x21"sv},
    {0, "\x1b" "g"sv, "\0\x22"sv}, {0, "\x1b" "h"sv, "\0\x23"sv},
    {0, "\x1b" "j"sv, "\0\x24"sv}, {0, "\x1b" "k"sv, "\0\x25"sv},
    {0, "\x1b" "l"sv, "\0\x26"sv}, {0, "\x1b" "z"sv, "\0\x2C"sv},
    {0, "\x1b" "x"sv, "\0\x2D"sv}, {0, "\x1b" "c"sv, "\0\x2E"sv},
    {0, "\x1b" "v"sv, "\0\x2F"sv}, {0, "\x1b" "b"sv, "\0\x30"sv},
    {0, "\x1b" "n"sv, "\0\x31"sv}, {0, "\x1b" "m"sv, "\0\x32"sv},
    {0, "\x1b" "1"sv, "\0\x78"sv}, {0, "\x1b" "2"sv, "\0\x79"sv},
    {0, "\x1b" "3"sv, "\0\x7A"sv}, {0, "\x1b" "4"sv, "\0\x7B"sv},
    {0, "\x1b" "5"sv, "\0\x7C"sv}, {0, "\x1b" "6"sv, "\0\x7D"sv},
    {0, "\x1b" "7"sv, "\0\x7E"sv}, {0, "\x1b" "8"sv, "\0\x7F"sv},
    {0, "\x1b" "9"sv, "\0\x80"sv}, {0, "\x1b" "0"sv, "\0\x81"sv},
    {0, "\x1b" "-"sv, "\0\x82"sv}, {0, "\x1b" "="sv, "\0\x83"sv},
});

constexpr int32_t Esc = 0x1B;
constexpr size_t MaxSequence = 32;   // longer "sequences" are garbage, not keys

bool IsChar(const KeyEvent& e, int32_t ch) { return !e.isKeyCode && e.value == ch; }

std::string DosKeyForSequence(std::string_view sequence) {
  for (const KeyBinding& b : Table) {
    if (b.sequence == sequence) return std::string(b.dosKey);
  }
  return {};
}

// An ordinary character: ASCII controls are keys of their own (Ctrl+C is 3),
// LF and DEL stand for Enter and Backspace, anything else is looked up in
// the code page; a character the code page lacks cannot be typed. Neither
// can the glyphs of the bytes that are editing keys (◘, ♪ and ← are the
// bytes of Backspace, Enter and Esc): typed as characters they would act as
// those keys instead of appearing.
std::string DosKeyForChar(int32_t ch) {
  if (ch == 0) return std::string("\0\x03", 2);   // Ctrl+@
  if (ch == '\n') return "\r";
  if (ch == 0x7F) return "\b";
  if (ch > 0 && ch < 0x80) return std::string(1, static_cast<char>(ch));
  if (ch < 0) return {};
  auto b = Cp437FromUnicode(static_cast<char32_t>(ch));
  if (!b || *b == '\b' || *b == '\r' || *b == 0x1B) return {};
  return std::string(1, static_cast<char>(*b));
}

// A control sequence that arrived as characters (ESC [ ... final, ESC O x,
// or the ESC [ [ x of the Linux console), as far as the events hold it.
struct Sequence {
  enum Kind { Complete, Incomplete, Broken } kind;
  size_t length;      // Complete: all of it; Broken: the part before the odd event
  std::string text;
};

Sequence ScanSequence(std::span<const KeyEvent> events) {
  std::string text = "\x1b";
  text += static_cast<char>(events[1].value);
  const bool linuxConsole = events[1].value == '[' && events.size() > 2 && IsChar(events[2], '[');
  if (events[1].value == 'O' || linuxConsole) {
    const size_t at = linuxConsole ? 3 : 2;
    if (linuxConsole) text += '[';
    if (events.size() <= at) return {Sequence::Incomplete, events.size(), text};
    const KeyEvent& last = events[at];
    if (last.isKeyCode || last.value < 0x40 || last.value > 0x7E) return {Sequence::Broken, at, text};
    text += static_cast<char>(last.value);
    return {Sequence::Complete, at + 1, text};
  }
  for (size_t i = 2; i < events.size(); ++i) {
    const KeyEvent& e = events[i];
    if (e.isKeyCode || e.value < 0x20 || e.value > 0x7E || i >= MaxSequence) return {Sequence::Broken, i, text};
    text += static_cast<char>(e.value);
    if (e.value >= 0x40) return {Sequence::Complete, i + 1, text};   // the final byte
  }
  return {Sequence::Incomplete, events.size(), text};
}

DecodedKey DecodeEscape(std::span<const KeyEvent> events) {
  const DecodedKey loneEsc{1, "\x1b"};
  if (events.size() < 2) return loneEsc;
  const KeyEvent& next = events[1];
  if (next.isKeyCode) {
    // Terminals that send Alt as an ESC prefix: ESC then F1-F12.
    if (next.value >= KEY_F(1) && next.value <= KEY_F(12)) {
      return {2, DosKeyForCode(next.value + 48)};
    }
    return loneEsc;
  }
  if (next.value == '[' || (next.value == 'O' && events.size() > 2)) {
    Sequence s = ScanSequence(events);
    // Unknown or cut-off sequences are dropped: their characters are no keys.
    if (s.kind == Sequence::Complete) return {s.length, DosKeyForSequence(s.text)};
    if (next.value == '[') return {s.length, ""};
  }
  int32_t ch = next.value;
  if (ch >= 'A' && ch <= 'Z') ch += 'a' - 'A';
  if (ch > 0 && ch < 0x80) {
    std::string alt = DosKeyForSequence(std::string("\x1b") + static_cast<char>(ch));
    if (!alt.empty()) return {2, alt};
  }
  return loneEsc;
}

}  // namespace

std::span<const KeyBinding> KeyBindings() { return Table; }

std::string DosKeyForCode(int keyCode) {
  for (const KeyBinding& b : Table) {
    if (b.keyCode == keyCode) return std::string(b.dosKey);
  }
  return {};
}

DecodedKey DecodeKey(std::span<const KeyEvent> events) {
  const KeyEvent& first = events.front();
  if (first.isKeyCode) return {1, DosKeyForCode(first.value)};
  if (first.value == Esc) return DecodeEscape(events);
  return {1, DosKeyForChar(first.value)};
}

}  // namespace velk
