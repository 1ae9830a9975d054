// The renderer against a real terminal emulator: random pairs of screens,
// the first drawn, then the change to the second; the emulator must then
// show every cell of the second as it should look, on each terminal type
// and in each character set. The emulator (libvterm) is xterm-like; the
// harness makes it behave as the terminal type would where it differs:
// erasing in the default colours without background colour erase, and
// wrapping at once after the last column (scrolling at the bottom right)
// without the deferred wrap.
#include <gtest/gtest.h>
#include <vterm.h>

#include <memory>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "console/charset.h"
#include "console/cp437.h"
#include "console/renderer.h"
#include "console/terminal_caps.h"
#include "console/terminal_text.h"

namespace velk {
namespace {

constexpr int AnsiOrder[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// What the emulator shows for a letter of the line-drawing set.
char32_t DecGraphic(char ch) {
  static const std::vector<char32_t> table = [] {
    std::vector<char32_t> shown(128);
    std::unique_ptr<VTerm, void (*)(VTerm*)> vt(vterm_new(1, 128), vterm_free);
    VTermScreen* screen = vterm_obtain_screen(vt.get());
    vterm_screen_reset(screen, 1);
    std::string bytes = "\x1b(0";
    for (int c = 0x20; c < 0x7F; ++c) bytes += static_cast<char>(c);
    vterm_input_write(vt.get(), bytes.data(), bytes.size());
    for (int c = 0x20; c < 0x7F; ++c) {
      VTermScreenCell cell;
      vterm_screen_get_cell(screen, VTermPos{0, c - 0x20}, &cell);
      shown[c] = cell.chars[0];
    }
    return shown;
  }();
  return table[static_cast<unsigned char>(ch) & 0x7F];
}

// The first character of UTF-8 text.
char32_t FirstOf(const std::string& utf8) {
  char32_t ch = static_cast<unsigned char>(utf8[0]);
  if (ch >= 0x80 && Utf8Length(utf8, ch) == 0) return 0xFFFD;
  return ch;
}

// What the terminal shows for a byte it is sent as text in this set.
char32_t Shown(const Charset& set, unsigned char byte) {
  if (byte < 0x80 || set.kind == CharsetKind::Utf8) return byte;
  if (set.kind == CharsetKind::Cp437) return Cp437ToUnicode(byte);
  return byte;  // Latin-1: the byte is the code point
}

// The emulator, fed unit by unit as the terminal would take the output.
class Terminal {
 public:
  Terminal(const TerminalCaps& caps, const Charset& set, int rows, int columns)
      : caps_(caps), set_(set), rows_(rows), columns_(columns), vt_(vterm_new(rows, columns), vterm_free) {
    vterm_set_utf8(vt_.get(), 1);
    screen_ = vterm_obtain_screen(vt_.get());
    vterm_screen_reset(screen_, 1);
    state_ = vterm_obtain_state(vt_.get());
  }

  // Feeds `out`; returns what the terminal type would not accept, if any.
  std::string Feed(const std::string& out) {
    for (size_t i = 0; i < out.size();) {
      const unsigned char b = static_cast<unsigned char>(out[i]);
      size_t length = 1;
      if (b == 0x1B) {
        length = SequenceLength(out, i);
        if (length == 0) return "a cut-off or broken escape sequence at " + std::to_string(i);
        if (std::string why = Sequence(out.substr(i, length)); !why.empty()) return why;
      } else if (b < 0x20 || b == 0x7F) {
        if (b != '\r' && b != '\n' && b != '\b' && b != 0x0E && b != 0x0F)
          return "control byte " + std::to_string(b) + " at " + std::to_string(i);
        if (caps_.ansiFamily && (b == '\b' || b == 0x0E || b == 0x0F)) return "a control ANSI.SYS lacks";
        Write(std::string(1, static_cast<char>(b)));
      } else {
        if (set_.kind == CharsetKind::Utf8 && b >= 0x80) {
          length = b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        } else if (set_.kind == CharsetKind::EightBit && b >= 0x80 && b < 0xA0) {
          return "a C1 byte in a one-byte set";
        }
        const std::string text = out.substr(i, length);
        Text(set_.kind == CharsetKind::Utf8 ? text : Utf8Of(Shown(set_, b)));
      }
      i += length;
    }
    return {};
  }

  VTermScreenCell Cell(int r, int c) const {
    VTermScreenCell cell;
    vterm_screen_get_cell(screen_, VTermPos{r, c}, &cell);
    return cell;
  }

  VTermPos Cursor() const {
    VTermPos pos;
    vterm_state_get_cursorpos(state_, &pos);
    return pos;
  }

 private:
  static size_t SequenceLength(const std::string& out, size_t i) {
    if (i + 1 >= out.size()) return 0;
    size_t j = i + 1;
    if (out[j] == '[') {
      ++j;
      while (j < out.size() && out[j] >= 0x20 && out[j] < 0x40) ++j;
      return j < out.size() && out[j] >= 0x40 && out[j] <= 0x7E ? j - i + 1 : 0;
    }
    while (j < out.size() && out[j] >= 0x20 && out[j] < 0x30) ++j;
    return j < out.size() && out[j] >= 0x30 && out[j] <= 0x7E ? j - i + 1 : 0;
  }

  // SGR parameters with each reset followed by ANSI.SYS's colours.
  static std::string AnsiSysReset(const std::string& parameters) {
    std::string out;
    size_t at = 0;
    for (;;) {
      const size_t end = std::min(parameters.find(';', at), parameters.size());
      const std::string one = parameters.substr(at, end - at);
      out += (out.empty() ? "" : ";") + (one.empty() || one == "0" ? std::string("0;37;40") : one);
      if (end == parameters.size()) return out;
      at = end + 1;
    }
  }

  std::string Sequence(const std::string& seq) {
    const char final = seq.back();
    const bool csi = seq[1] == '[';
    if (caps_.ansiFamily &&
        (!csi || std::string("HmKJABCD").find(final) == std::string::npos || (final == 'J' && seq != "\x1b[2J")))
      return "a sequence ANSI.SYS lacks: " + seq.substr(1);
    // ANSI.SYS resets to light grey on black, the emulator to its defaults.
    if (caps_.ansiFamily && final == 'm') {
      Write("\x1b[" + AnsiSysReset(seq.substr(2, seq.size() - 3)) + "m");
      return {};
    }
    const bool erases = csi && std::string("KJLMX@P").find(final) != std::string::npos;
    if (erases && !caps_.backColorErase) {
      // This terminal erases in its default colours, whatever is set.
      VTermValue bg;
      vterm_state_get_penattr(state_, VTERM_ATTR_BACKGROUND, &bg);
      Write("\x1b[49m" + seq);
      if (!VTERM_COLOR_IS_DEFAULT_BG(&bg.color)) {
        const int index = bg.color.indexed.idx;
        Write(index < 8 ? "\x1b[4" + std::to_string(index) + "m" : "\x1b[10" + std::to_string(index - 8) + "m");
      }
      return {};
    }
    Write(seq);
    return {};
  }

  void Text(const std::string& utf8) {
    const VTermPos before = Cursor();
    Write(utf8);
    // Without the deferred wrap the cursor leaves the last column at once,
    // and the bottom right corner scrolls the screen.
    if (caps_.autoMargins && !caps_.wrapDeferred && before.col == columns_ - 1) Write("\r\n");
  }

  void Write(const std::string& bytes) { vterm_input_write(vt_.get(), bytes.data(), bytes.size()); }

  const TerminalCaps& caps_;
  const Charset& set_;
  int rows_, columns_;
  std::unique_ptr<VTerm, void (*)(VTerm*)> vt_;
  VTermScreen* screen_;
  VTermState* state_;
};

// Random screens: mostly blank rows of text in the system's colours, some
// rows of any byte in any colour.
Frame RandomFrame(std::mt19937& rng, int rows) {
  Frame f(rows, MaxColumns);
  std::uniform_int_distribution<int> percent(0, 99), byte(0, 255), column(0, MaxColumns - 1);
  const int colors[] = {3, 7, 10, 11, 12, 13, 14, 15, 28};
  for (int r = 0; r < rows; ++r) {
    const int kind = percent(rng);
    if (kind < 40) continue;
    const int from = kind < 80 ? column(rng) / 4 : 0;
    const int to = kind < 80 ? from + column(rng) / 2 : MaxColumns;
    int color = colors[byte(rng) % 9];
    for (int c = from; c < std::min(to, MaxColumns); ++c) {
      if (percent(rng) < 15) color = colors[byte(rng) % 9];
      uint8_t attr = static_cast<uint8_t>((color & 0x0F) | (color >= 16 ? 0x80 : 0));
      uint8_t ch = static_cast<uint8_t>(kind < 70 ? 'a' + byte(rng) % 26 : byte(rng));
      if (kind >= 90) attr = static_cast<uint8_t>(byte(rng));  // any background, blink
      if (percent(rng) < 10) ch = ' ';
      f.At(r, c) = Cell{ch, attr};
    }
  }
  f.cursorRow = byte(rng) % rows;
  f.cursorColumn = column(rng);
  return f;
}

// A second screen near the first: a few cells changed, a block of rows
// moved, the rows below one cleared, or something else entirely.
Frame Changed(std::mt19937& rng, const Frame& a) {
  std::uniform_int_distribution<int> percent(0, 99), byte(0, 255);
  Frame b = a;
  const int kind = percent(rng);
  if (kind < 30) {
    for (int n = byte(rng) % 20; n >= 0; --n)
      b.At(byte(rng) % a.rows, byte(rng) % MaxColumns) =
          Cell{static_cast<uint8_t>(byte(rng)), static_cast<uint8_t>(byte(rng) & 0x8F)};
  } else if (kind < 60) {
    const int by = byte(rng) % 7 - 3, first = byte(rng) % a.rows, end = first + byte(rng) % (a.rows - first + 1);
    for (int r = first; r < end; ++r) {
      const int from = r - by;
      for (int c = 0; c < MaxColumns; ++c) b.At(r, c) = from >= 0 && from < a.rows ? a.At(from, c) : Cell{};
    }
  } else if (kind < 75) {
    for (int r = byte(rng) % a.rows; r < a.rows; ++r)
      for (int c = 0; c < MaxColumns; ++c) b.At(r, c) = Cell{};
  } else {
    b = RandomFrame(rng, a.rows);
  }
  b.cursorRow = byte(rng) % a.rows;
  b.cursorColumn = byte(rng) % MaxColumns;
  return b;
}

// Compares what the emulator shows with the frame; an empty string when
// every cell looks as it should.
std::string Compare(const Terminal& term, const Frame& f, const Renderer& renderer, const TerminalCaps& caps,
                    const Charset& set, int terminalRows, int terminalColumns) {
  for (int r = 0; r < f.rows; ++r) {
    for (int c = 0; c < f.columns; ++c) {
      // Without the deferred wrap that corner is left alone: writing it
      // would scroll the screen.
      if (caps.autoMargins && !caps.wrapDeferred && r == terminalRows - 1 && c == terminalColumns - 1) continue;
      const ::velk::Cell& want = f.At(r, c);
      const VTermScreenCell got = term.Cell(r, c);
      const Renderer::GlyphOut& g = renderer.GlyphFor(want.ch);
      const char32_t glyph = g.lineDrawing                   ? DecGraphic(g.bytes[0])
                             : set.kind == CharsetKind::Utf8 ? FirstOf(g.bytes)
                                                             : Shown(set, static_cast<unsigned char>(g.bytes[0]));
      const char32_t shown = got.chars[0] == 0 ? U' ' : got.chars[0];
      auto where = [&] { return "row " + std::to_string(r) + " column " + std::to_string(c) + ": "; };
      if (shown != glyph) return where() + "glyph " + std::to_string(shown) + ", wanted " + std::to_string(glyph);
      const int bg = (want.attr >> 4) & 7;
      if (caps.colors >= 8) {
        if (!VTERM_COLOR_IS_INDEXED(&got.bg) || VTERM_COLOR_IS_DEFAULT_BG(&got.bg) ||
            got.bg.indexed.idx != AnsiOrder[bg])
          return where() + "background";
      }
      if (g.blank) continue;  // a blank shows its background only
      const int fg = want.attr & 0x0F;
      bool bold = false;
      if (caps.colors >= 16) {
        if (!VTERM_COLOR_IS_INDEXED(&got.fg) || VTERM_COLOR_IS_DEFAULT_FG(&got.fg) ||
            got.fg.indexed.idx != AnsiOrder[fg & 7] + (fg & 8))
          return where() + "foreground";
      } else {
        bold = (fg & 8) != 0;
        if (caps.colors >= 8 && (!VTERM_COLOR_IS_INDEXED(&got.fg) || VTERM_COLOR_IS_DEFAULT_FG(&got.fg) ||
                                 got.fg.indexed.idx != AnsiOrder[fg & 7]))
          return where() + "foreground";
      }
      if (static_cast<bool>(got.attrs.bold) != bold) return where() + "bold";
      if (static_cast<bool>(got.attrs.blink) != ((want.attr & 0x80) != 0)) return where() + "blink";
    }
  }
  const VTermPos cursor = term.Cursor();
  if (cursor.row != f.cursorRow || cursor.col != f.cursorColumn) return "cursor";
  return {};
}

TEST(Renderer, DrawsEveryPairOfScreensAsTheTerminalShowsThem) {
  std::vector<std::pair<std::string, Charset>> sets{
      {"utf-8", Utf8Charset()}, {"cp437", Cp437Charset()}, {"ascii", AsciiCharset()}};
  if (auto latin1 = EightBitCharset("ISO-8859-1")) sets.emplace_back("latin-1", *latin1);
  const std::pair<int, int> sizes[] = {{25, 80}, {24, 80}, {30, 100}};
  std::mt19937 rng(20261222);
  for (const char* name : {"xterm-256color", "tmux-256color", "screen-256color", "linux", "ansi", "vt100"}) {
    std::string note;
    const TerminalCaps caps = DescribeTerminal(name, note);
    for (const auto& [setName, set] : sets) {
      // A code page 437 client has no line-drawing set; the others, in a
      // one-byte set, draw lines with theirs.
      for (auto [rows, columns] : sizes) {
        const int frameRows = std::min(rows, MaxRows);
        for (int n = 0; n < 8; ++n) {
          Renderer renderer(caps, set);
          renderer.SetTerminalSize(rows, columns);
          Terminal term(caps, set, rows, columns);
          const Frame a = RandomFrame(rng, frameRows);
          const Frame b = Changed(rng, a);
          const std::string context = std::string(name) + ", " + setName + ", " + std::to_string(columns) + "x" +
                                      std::to_string(rows) + ", pair " + std::to_string(n) + ": ";
          const std::string first = renderer.Render(a);
          std::string problem = term.Feed(first);
          if (problem.empty()) problem = Compare(term, a, renderer, caps, set, rows, columns);
          ASSERT_EQ(problem, "") << context << "first screen";
          const std::string change = renderer.Render(b);
          // Attributes changed at one place go in one sequence where the
          // terminal takes that.
          if (caps.combinedSgr) {
            static const std::regex twoInARow("\x1b\\[[0-9;]*m\x1b\\[[0-9;]*m");
            EXPECT_FALSE(std::regex_search(first + change, twoInARow)) << context << "SGR after SGR";
          }
          problem = term.Feed(change);
          if (problem.empty()) problem = Compare(term, b, renderer, caps, set, rows, columns);
          ASSERT_EQ(problem, "") << context << "change to the second";
          // Nothing changed: nothing is sent.
          const std::string again = renderer.Render(b);
          EXPECT_TRUE(again.empty()) << context << "the same screen again sent " << again.size() << " bytes";
        }
      }
    }
  }
}

}  // namespace
}  // namespace velk
