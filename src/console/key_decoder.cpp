#include "console/key_decoder.h"

#include <array>

#include "console/cp437.h"
#include "console/terminal.h"

namespace velk {

using namespace std::string_view_literals;

namespace {

// Every key the program can tell apart: the name the terminal database
// gives the key, a sequence xterm-style terminals send for it (terminals
// that send another one have it in their description), and the DOS key.
constexpr auto Table = std::to_array<KeyBinding>({
    {"kent"sv, "\x1bOM"sv, "\r"sv},
    {"kcbt"sv, "\x1b[Z"sv, "\0\x0F"sv},

    {"kcuu1"sv, "\x1b[A"sv, "\0\x48"sv},
    {"kcuu1"sv, "\x1bOA"sv, "\0\x48"sv},
    {"kcud1"sv, "\x1b[B"sv, "\0\x50"sv},
    {"kcud1"sv, "\x1bOB"sv, "\0\x50"sv},
    {"kcuf1"sv, "\x1b[C"sv, "\0\x4D"sv},
    {"kcuf1"sv, "\x1bOC"sv, "\0\x4D"sv},
    {"kcub1"sv, "\x1b[D"sv, "\0\x4B"sv},
    {"kcub1"sv, "\x1bOD"sv, "\0\x4B"sv},
    {"khome"sv, "\x1b[H"sv, "\0\x47"sv},
    {"khome"sv, "\x1bOH"sv, "\0\x47"sv},
    {"khome"sv, "\x1b[1~"sv, "\0\x47"sv},
    {"khome"sv, "\x1b[7~"sv, "\0\x47"sv},
    {"kend"sv, "\x1b[F"sv, "\0\x4F"sv},
    {"kend"sv, "\x1bOF"sv, "\0\x4F"sv},
    {"kend"sv, "\x1b[4~"sv, "\0\x4F"sv},
    {"kend"sv, "\x1b[8~"sv, "\0\x4F"sv},
    {"kpp"sv, "\x1b[5~"sv, "\0\x49"sv},
    {"knp"sv, "\x1b[6~"sv, "\0\x51"sv},
    {"kich1"sv, "\x1b[2~"sv, "\0\x52"sv},
    {"kdch1"sv, "\x1b[3~"sv, "\0\x53"sv},
    // The keypad with Num Lock off.
    {"ka1"sv, ""sv, "\0\x47"sv},
    {"ka3"sv, ""sv, "\0\x49"sv},
    {"kb2"sv, "\x1b[E"sv, "\0\x4C"sv},
    {"kc1"sv, ""sv, "\0\x4F"sv},
    {"kc3"sv, ""sv, "\0\x51"sv},

    // F1-F12; F1-F4 also in the form older terminals send.
    {"kf1"sv, "\x1bOP"sv, "\0\x3B"sv},
    {"kf1"sv, "\x1b[11~"sv, "\0\x3B"sv},
    {"kf1"sv, "\x1b[[A"sv, "\0\x3B"sv},
    {"kf2"sv, "\x1bOQ"sv, "\0\x3C"sv},
    {"kf2"sv, "\x1b[12~"sv, "\0\x3C"sv},
    {"kf2"sv, "\x1b[[B"sv, "\0\x3C"sv},
    {"kf3"sv, "\x1bOR"sv, "\0\x3D"sv},
    {"kf3"sv, "\x1b[13~"sv, "\0\x3D"sv},
    {"kf3"sv, "\x1b[[C"sv, "\0\x3D"sv},
    {"kf4"sv, "\x1bOS"sv, "\0\x3E"sv},
    {"kf4"sv, "\x1b[14~"sv, "\0\x3E"sv},
    {"kf4"sv, "\x1b[[D"sv, "\0\x3E"sv},
    {"kf5"sv, "\x1b[15~"sv, "\0\x3F"sv},
    {"kf5"sv, "\x1b[[E"sv, "\0\x3F"sv},
    {"kf6"sv, "\x1b[17~"sv, "\0\x40"sv},
    {"kf7"sv, "\x1b[18~"sv, "\0\x41"sv},
    {"kf8"sv, "\x1b[19~"sv, "\0\x42"sv},
    {"kf9"sv, "\x1b[20~"sv, "\0\x43"sv},
    {"kf10"sv, "\x1b[21~"sv, "\0\x44"sv},
    {"kf11"sv, "\x1b[23~"sv, "\0\x85"sv},
    {"kf12"sv, "\x1b[24~"sv, "\0\x86"sv},

    // Shift+F1-F12: the database numbers them F13-F24.
    {"kf13"sv, "\x1b[1;2P"sv, "\0\x54"sv},
    {"kf14"sv, "\x1b[1;2Q"sv, "\0\x55"sv},
    {"kf15"sv, "\x1b[1;2R"sv, "\0\x56"sv},
    {"kf16"sv, "\x1b[1;2S"sv, "\0\x57"sv},
    {"kf17"sv, "\x1b[15;2~"sv, "\0\x58"sv},
    {"kf18"sv, "\x1b[17;2~"sv, "\0\x59"sv},
    {"kf19"sv, "\x1b[18;2~"sv, "\0\x5A"sv},
    {"kf20"sv, "\x1b[19;2~"sv, "\0\x5B"sv},
    {"kf21"sv, "\x1b[20;2~"sv, "\0\x5C"sv},
    {"kf22"sv, "\x1b[21;2~"sv, "\0\x5D"sv},
    {"kf23"sv, "\x1b[23;2~"sv, "\0\x87"sv},
    {"kf24"sv, "\x1b[24;2~"sv, "\0\x88"sv},

    // Ctrl+F1-F12: F25-F36.
    {"kf25"sv, "\x1b[1;5P"sv, "\0\x5E"sv},
    {"kf26"sv, "\x1b[1;5Q"sv, "\0\x5F"sv},
    {"kf27"sv, "\x1b[1;5R"sv, "\0\x60"sv},
    {"kf28"sv, "\x1b[1;5S"sv, "\0\x61"sv},
    {"kf29"sv, "\x1b[15;5~"sv, "\0\x62"sv},
    {"kf30"sv, "\x1b[17;5~"sv, "\0\x63"sv},
    {"kf31"sv, "\x1b[18;5~"sv, "\0\x64"sv},
    {"kf32"sv, "\x1b[19;5~"sv, "\0\x65"sv},
    {"kf33"sv, "\x1b[20;5~"sv, "\0\x66"sv},
    {"kf34"sv, "\x1b[21;5~"sv, "\0\x67"sv},
    {"kf35"sv, "\x1b[23;5~"sv, "\0\x89"sv},
    {"kf36"sv, "\x1b[24;5~"sv, "\0\x8A"sv},

    // Alt+F1-F12: F49-F60.
    {"kf49"sv, "\x1b[1;3P"sv, "\0\x68"sv},
    {"kf50"sv, "\x1b[1;3Q"sv, "\0\x69"sv},
    {"kf51"sv, "\x1b[1;3R"sv, "\0\x6A"sv},
    {"kf52"sv, "\x1b[1;3S"sv, "\0\x6B"sv},
    {"kf53"sv, "\x1b[15;3~"sv, "\0\x6C"sv},
    {"kf54"sv, "\x1b[17;3~"sv, "\0\x6D"sv},
    {"kf55"sv, "\x1b[18;3~"sv, "\0\x6E"sv},
    {"kf56"sv, "\x1b[19;3~"sv, "\0\x6F"sv},
    {"kf57"sv, "\x1b[20;3~"sv, "\0\x70"sv},
    {"kf58"sv, "\x1b[21;3~"sv, "\0\x71"sv},
    {"kf59"sv, "\x1b[23;3~"sv, "\0\x8B"sv},
    {"kf60"sv, "\x1b[24;3~"sv, "\0\x8C"sv},

    // Alt+letter, Alt+digit: ESC and the character (upper-case letters are
    // looked up as lower-case ones, as the PC gives Alt+Shift+A the scan
    // code of Alt+A).
    {""sv,
     "\x1b"
     "q"sv,
     "\0\x10"sv},
    {""sv,
     "\x1b"
     "w"sv,
     "\0\x11"sv},
    {""sv,
     "\x1b"
     "e"sv,
     "\0\x12"sv},
    {""sv,
     "\x1b"
     "r"sv,
     "\0\x13"sv},
    {""sv,
     "\x1b"
     "t"sv,
     "\0\x14"sv},
    {""sv,
     "\x1b"
     "y"sv,
     "\0\x15"sv},
    {""sv,
     "\x1b"
     "u"sv,
     "\0\x16"sv},
    {""sv,
     "\x1b"
     "i"sv,
     "\0\x17"sv},
    {""sv,
     "\x1b"
     "o"sv,
     "\0\x18"sv},
    {""sv,
     "\x1b"
     "p"sv,
     "\0\x19"sv},
    {""sv,
     "\x1b"
     "a"sv,
     "\0\x1E"sv},
    {""sv,
     "\x1b"
     "s"sv,
     "\0\x1F"sv},
    {""sv,
     "\x1b"
     "d"sv,
     "\0\x20"sv},
    {""sv,
     "\x1b"
     "f"sv,
     "\0\x21"sv},
    {""sv,
     "\x1b"
     "g"sv,
     "\0\x22"sv},
    {""sv,
     "\x1b"
     "h"sv,
     "\0\x23"sv},
    {""sv,
     "\x1b"
     "j"sv,
     "\0\x24"sv},
    {""sv,
     "\x1b"
     "k"sv,
     "\0\x25"sv},
    {""sv,
     "\x1b"
     "l"sv,
     "\0\x26"sv},
    {""sv,
     "\x1b"
     "z"sv,
     "\0\x2C"sv},
    {""sv,
     "\x1b"
     "x"sv,
     "\0\x2D"sv},
    {""sv,
     "\x1b"
     "c"sv,
     "\0\x2E"sv},
    {""sv,
     "\x1b"
     "v"sv,
     "\0\x2F"sv},
    {""sv,
     "\x1b"
     "b"sv,
     "\0\x30"sv},
    {""sv,
     "\x1b"
     "n"sv,
     "\0\x31"sv},
    {""sv,
     "\x1b"
     "m"sv,
     "\0\x32"sv},
    {""sv,
     "\x1b"
     "1"sv,
     "\0\x78"sv},
    {""sv,
     "\x1b"
     "2"sv,
     "\0\x79"sv},
    {""sv,
     "\x1b"
     "3"sv,
     "\0\x7A"sv},
    {""sv,
     "\x1b"
     "4"sv,
     "\0\x7B"sv},
    {""sv,
     "\x1b"
     "5"sv,
     "\0\x7C"sv},
    {""sv,
     "\x1b"
     "6"sv,
     "\0\x7D"sv},
    {""sv,
     "\x1b"
     "7"sv,
     "\0\x7E"sv},
    {""sv,
     "\x1b"
     "8"sv,
     "\0\x7F"sv},
    {""sv,
     "\x1b"
     "9"sv,
     "\0\x80"sv},
    {""sv,
     "\x1b"
     "0"sv,
     "\0\x81"sv},
    {""sv,
     "\x1b"
     "-"sv,
     "\0\x82"sv},
    {""sv,
     "\x1b"
     "="sv,
     "\0\x83"sv},
});

constexpr char32_t Esc = EscKey;
constexpr size_t MaxSequence = 32;  // longer "sequences" are garbage, not keys

// An ordinary character: ASCII controls are keys of their own (Ctrl+C is 3,
// Ctrl+J, LF, is 10: only CR is Enter), DEL stands for Backspace, anything
// else is looked up in the code page; a character the code page lacks
// cannot be typed. Neither can the glyphs of the bytes that are editing
// keys (◘, ♪ and ← are the bytes of Backspace, Enter and Esc): typed as
// characters they would act as those keys instead of appearing.
std::string DosKeyForChar(char32_t ch) {
  if (ch == 0) return std::string("\0\x03", 2);  // Ctrl+@
  if (ch == 0x7F) return std::string(1, BackspaceKey);
  if (ch < 0x80) return std::string(1, static_cast<char>(ch));
  auto b = Cp437FromUnicode(ch);
  if (!b || *b == BackspaceKey || *b == EnterKey || *b == EscKey) return {};
  return std::string(1, static_cast<char>(*b));
}

// Whether `input` starts with `sequence`; `partly` tells whether `input`
// is all a proper beginning of it instead.
bool StartsWith(std::u32string_view input, const std::string& sequence, bool& partly) {
  partly = false;
  const size_t n = std::min(input.size(), sequence.size());
  for (size_t i = 0; i < n; ++i) {
    if (input[i] != static_cast<unsigned char>(sequence[i])) return false;
  }
  partly = input.size() < sequence.size();
  return !partly;
}

// Alt with F1-F12, for terminals that send Alt as an ESC before the key.
std::string AltOfFunctionKey(const std::string& key) {
  for (int n = 1; n <= 12; ++n) {
    if (key == DosKeyForCap("kf" + std::to_string(n))) return DosKeyForCap("kf" + std::to_string(n + 48));
  }
  return {};
}

// Used 0: wait for more input.
DecodedKey Wait() { return {}; }

// A control sequence nobody knows (ESC [ ... final, or the ESC [ [ x of
// the Linux console) is dropped whole; a cut-off or broken one up to where
// it ends.
DecodedKey UnknownSequence(std::u32string_view input, bool more) {
  const bool linuxConsole = input.size() > 2 && input[2] == '[';
  if (linuxConsole) {
    if (input.size() == 3) return more ? Wait() : DecodedKey{3, {}};
    return {input[3] >= 0x40 && input[3] <= 0x7E ? size_t{4} : size_t{3}, {}};
  }
  for (size_t i = 2; i < input.size(); ++i) {
    const char32_t ch = input[i];
    if (ch < 0x20 || ch > 0x7E || i >= MaxSequence) return {i, {}};
    if (ch >= 0x40) return {i + 1, {}};  // the final character
  }
  return more ? Wait() : DecodedKey{input.size(), {}};
}

}  // namespace

std::span<const KeyBinding> KeyBindings() { return Table; }

std::string DosKeyForCap(std::string_view capName) {
  if (capName.empty()) return {};
  for (const KeyBinding& b : Table) {
    if (b.capName == capName) return std::string(b.dosKey);
  }
  return {};
}

KeyDecoder::KeyDecoder(const std::vector<std::pair<std::string, std::string>>& terminalKeys) {
  for (const auto& [cap, sequence] : terminalKeys) {
    std::string key = DosKeyForCap(cap);
    if (sequence.size() >= 2 && sequence[0] == '\x1b' && !key.empty()) sequences_.emplace_back(sequence, key);
  }
  for (const KeyBinding& b : Table) {
    if (!b.sequence.empty()) sequences_.emplace_back(std::string(b.sequence), std::string(b.dosKey));
  }
}

DecodedKey KeyDecoder::Decode(std::u32string_view input, bool more) const {
  const DecodedKey loneEsc{1, std::string(1, EscKey)};
  if (input.front() != Esc) return {1, DosKeyForChar(input.front())};
  if (input.size() == 1) return more ? Wait() : loneEsc;

  // The longest known sequence the input starts with; the first of equal
  // ones, so the terminal's own come before the table's.
  size_t longest = 0;
  std::string key;
  bool longer = false;
  for (const auto& [sequence, dosKey] : sequences_) {
    bool partly = false;
    if (StartsWith(input, sequence, partly) && sequence.size() > longest) {
      longest = sequence.size();
      key = dosKey;
    }
    longer = longer || partly;
  }
  if (longer && more) return Wait();
  if (longest > 0) return {longest, key};

  const char32_t next = input[1];
  if (next == Esc) {
    const DecodedKey rest = Decode(input.substr(1), more);
    if (rest.used == 0) return Wait();
    std::string alt = AltOfFunctionKey(rest.key);
    return alt.empty() ? loneEsc : DecodedKey{1 + rest.used, alt};
  }
  if (next == '[') return UnknownSequence(input, more);
  if (next == 'O' && input.size() > 2 && input[2] >= 0x40 && input[2] <= 0x7E) return {3, {}};
  // Alt with a character; Alt+Shift+A gives the scan code of Alt+A, as on
  // the PC.
  const char32_t lower = next >= 'A' && next <= 'Z' ? next + ('a' - 'A') : next;
  if (lower < 0x80) {
    for (const auto& [sequence, dosKey] : sequences_) {
      if (sequence.size() == 2 && static_cast<unsigned char>(sequence[1]) == lower) return {2, dosKey};
    }
  }
  return loneEsc;
}

}  // namespace velk
