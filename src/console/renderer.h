#pragma once
// Draws frames on a terminal: compares each frame with what the terminal
// shows and works out the fewest bytes that change the one into the other,
// using the terminal's own sequences (cursor moves chosen by their length,
// erase line and display where they pay, attributes changed only where they
// differ).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "console/charset.h"
#include "console/screen.h"
#include "console/terminal_caps.h"

namespace velk {

// One picture, from the terminal's top left corner: cells row by row, and
// where the cursor is left. Cells hold CP437 bytes and PC attributes.
struct Frame {
  int rows = 0;
  int columns = 0;
  std::vector<Cell> cells;
  int cursorRow = 0;  // 0-based
  int cursorColumn = 0;

  Frame() = default;
  Frame(int r, int c) : rows(r), columns(c), cells(static_cast<size_t>(r * c)) {}
  Cell& At(int r, int c) { return cells[static_cast<size_t>(r * columns + c)]; }
  const Cell& At(int r, int c) const { return cells[static_cast<size_t>(r * columns + c)]; }
};

class Renderer {
 public:
  Renderer(const TerminalCaps& caps, const Charset& charset);

  // The size of the terminal drawn on; forgets what it shows.
  void SetTerminalSize(int rows, int columns);
  // The terminal's contents are no longer known: the next frame clears it.
  void Forget();
  // The bytes that change what the terminal shows into `frame`.
  std::string Render(const Frame& frame);
  // The bytes that leave the terminal's attributes and character set as a
  // shell expects them.
  std::string Reset();

  // How a cell looks on this terminal: the glyph sent, and only the parts
  // of the attribute that can be seen (a blank shows its background only).
  struct Look {
    uint16_t glyph = 0;
    int8_t foreground = -1;  // ANSI colour; -1 none
    int8_t background = -1;  // ANSI colour; -1 the terminal's default
    bool bold = false;
    bool blink = false;
    bool blank = false;  // any pen with this background draws it
    bool operator==(const Look&) const = default;
  };
  Look LookOf(const Cell& cell) const;

  // How each CP437 byte goes out on this terminal.
  struct GlyphOut {
    std::string bytes;
    bool lineDrawing = false;
    bool blank = false;
    uint16_t id = 0;  // equal for bytes that look the same
  };
  const GlyphOut& GlyphFor(uint8_t byte) const { return glyphs_[byte]; }

 private:
  struct Pen {
    int8_t foreground = -1;
    int8_t background = -1;
    bool bold = false;
    bool blink = false;
  };
  // Where the terminal stands: cursor, attributes, line-drawing set.
  struct Pointer {
    int row = -1;  // -1: unknown
    int column = -1;
    bool penKnown = false;
    Pen pen;
    int lineDrawing = -1;  // -1 unknown, 0 off, 1 on
  };
  // ... and what it shows.
  struct State {
    Pointer at;
    std::vector<Look> shown;
    bool shownValid = false;
  };
  // One frame being worked out.
  struct Job {
    const Frame& frame;
    std::vector<Look> wanted;
    const Look& Want(int r, int c) const { return wanted[static_cast<size_t>(r * frame.columns + c)]; }
  };

  // Rows [first, end) of the frame are rows [first - by, end - by) of what
  // is shown, moved by deleting and inserting rows.
  struct Shift {
    int by = 0;
    int first = 0;
    int end = 0;
  };
  // One way to draw a frame.
  struct Way {
    bool clearFirst = false;
    bool clearToEnd = false;
    Shift shift;
  };
  std::string Plan(State& s, const Job& j, const Way& way) const;
  Shift BestShift(const State& s, const Job& j) const;
  void ApplyShift(State& s, const Job& j, const Shift& shift, std::string& out) const;
  // The cells of text of frame row `targetRow` that shown row `shownRow`
  // already holds.
  int TextMatches(const State& s, const Job& j, int targetRow, int shownRow) const;
  void Clear(State& s, const Job& j, std::string& out) const;
  void PaintRow(State& s, const Job& j, int r, std::string& out) const;
  // Paints the changed cells of row r from `from` to `to`; `shown` is the
  // row as the terminal shows it.
  void PaintCells(Pointer& at, Look* shown, const Job& j, int r, int from, int to, std::string& out) const;
  void WriteCell(Pointer& at, const Job& j, int r, int c, std::string& out) const;
  void MoveTo(Pointer& at, const Job& j, int r, int c, std::string& out) const;
  bool Motion(const Pointer& at, int r, int c, std::string& out) const;
  bool Horizontal(int from, int to, std::string& out) const;
  bool Vertical(int from, int to, std::string& out) const;
  void SetPen(Pointer& at, const Look& look, std::string& out) const;
  void SetBackground(Pointer& at, int8_t background, std::string& out) const;
  void ResetPen(Pointer& at, std::string& out) const;
  // `sgr` (attribute changes one after another) as the terminal takes it
  // best: as it is, or as one sequence of all their parameters.
  std::string Combined(std::string sgr) const;
  bool CanErase() const;
  bool SkipsCell(int r, int c) const;
  bool Differs(const State& s, const Job& j, int r, int c) const;
  // The first column from which row r is blank in one background; columns
  // when the row ends in text.
  int BlankTail(const Job& j, int r) const;
  Look BlankLook(int8_t background) const;

  const TerminalCaps& caps_;
  std::array<GlyphOut, 256> glyphs_;
  uint16_t blankId_ = 0;
  bool usesLineDrawing_ = false;
  bool resetEndsLineDrawing_ = false;
  bool setupSent_ = false;
  int terminalRows_ = MaxRows;
  int terminalColumns_ = MaxColumns;
  State state_;
  int frameRows_ = 0;
  int frameColumns_ = 0;
};

}  // namespace velk
