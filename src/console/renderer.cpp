#include "console/renderer.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <utility>

namespace velk {

namespace {

// DOS colour n is ANSI colour AnsiOrder[n & 7].
constexpr int8_t AnsiOrder[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr int8_t AnsiBlack = 0;
// Rewriting the cells between the cursor and the next change instead of
// moving over them pays only for short gaps.
constexpr int MaxRewrite = 12;
// Rows are moved by up to this many, when that puts this many cells of
// text in place.
constexpr int MaxShift = 3;
constexpr int MinShiftGain = 12;

std::string Repeat(const std::string& move, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += move;
  return out;
}

// Keeps the shorter of the best so far and `move`.
void Consider(std::optional<std::string>& best, std::string move) {
  if (!best || move.size() < best->size()) best = std::move(move);
}

// The best move found, if any, into `out`.
bool Taken(const std::optional<std::string>& best, std::string& out) {
  if (best) out = *best;
  return best.has_value();
}

// A move by `by` cells (forward when positive) with the counted moves or
// the one-cell moves repeated; no move at all when `by` is 0.
template <size_t N>
void Counted(std::optional<std::string>& best, int by, const std::array<std::string, N>& forward,
             const std::string& forward1, const std::array<std::string, N>& back, const std::string& back1) {
  if (by == 0) best = "";
  const auto& counted = by > 0 ? forward : back;
  const std::string& one = by > 0 ? forward1 : back1;
  const int n = std::abs(by);
  if (n > 0 && !counted[static_cast<size_t>(n)].empty()) Consider(best, counted[static_cast<size_t>(n)]);
  if (n > 0 && !one.empty()) Consider(best, Repeat(one, n));
}

}  // namespace

Renderer::Renderer(const TerminalCaps& caps, const Charset& charset) : caps_(caps) {
  std::map<std::pair<std::string, bool>, uint16_t> ids;
  for (int b = 0; b < 256; ++b) {
    const Glyph& g = charset.glyphs[b];
    GlyphOut& out = glyphs_[b];
    const unsigned char letter = static_cast<unsigned char>(g.lineLetter);
    if (!g.text.empty()) {
      out.bytes = g.text;
    } else if (letter != 0 && letter < 128 && caps.lineDrawing[letter] != 0 && !caps.lineDrawingOn.empty()) {
      out.bytes = std::string(1, caps.lineDrawing[letter]);
      out.lineDrawing = true;
      usesLineDrawing_ = true;
    } else {
      out.bytes = "?";
    }
    out.blank = !out.lineDrawing && out.bytes == " ";
    auto [it, fresh] = ids.emplace(std::make_pair(out.bytes, out.lineDrawing), static_cast<uint16_t>(ids.size()));
    out.id = it->second;
  }
  blankId_ = glyphs_[' '].id;
  resetEndsLineDrawing_ =
      !caps.lineDrawingOff.empty() && caps.resetAttributes.find(caps.lineDrawingOff) != std::string::npos;
}

void Renderer::SetTerminalSize(int rows, int columns) {
  terminalRows_ = rows;
  terminalColumns_ = columns;
  Forget();
}

void Renderer::Forget() {
  state_.shownValid = false;
  state_.at.row = state_.at.column = -1;
}

Renderer::Look Renderer::LookOf(const Cell& cell) const {
  const GlyphOut& g = glyphs_[cell.ch];
  Look look;
  look.glyph = g.id;
  look.blank = g.blank;
  look.background = caps_.colors >= 8 ? AnsiOrder[(cell.attr >> 4) & 7] : int8_t{-1};
  if (g.blank) return look;
  const int fg = cell.attr & 0x0F;
  const bool bright = (fg & 8) != 0;
  if (caps_.colors >= 16) {
    look.foreground = static_cast<int8_t>(AnsiOrder[fg & 7] + (bright ? 8 : 0));
  } else {
    if (caps_.colors >= 8) look.foreground = AnsiOrder[fg & 7];
    look.bold = bright && !caps_.bold.empty();
  }
  look.blink = (cell.attr & 0x80) != 0 && !caps_.blink.empty();
  return look;
}

Renderer::Look Renderer::BlankLook(int8_t background) const {
  Look look;
  look.glyph = blankId_;
  look.blank = true;
  look.background = background;
  return look;
}

std::string Renderer::Render(const Frame& frame) {
  Job job{frame, {}};
  job.wanted.reserve(frame.cells.size());
  for (const Cell& cell : frame.cells) job.wanted.push_back(LookOf(cell));
  if (frame.rows != frameRows_ || frame.columns != frameColumns_) {
    frameRows_ = frame.rows;
    frameColumns_ = frame.columns;
    state_.shownValid = false;
  }
  // Clear and draw everything, or change what differs: as it stands, after
  // moving rows that moved, ending in one erase of the blank rows at the
  // bottom. The shortest wins.
  std::vector<Way> ways{{true, false, {}}};
  if (state_.shownValid) {
    const Shift shift = BestShift(state_, job);
    const bool clearToEnd = !caps_.clearToEnd.empty() && CanErase();
    std::vector<Shift> moves{Shift{}};
    if (shift.by != 0) moves.push_back(shift);
    for (const Shift& move : moves) {
      ways.push_back({false, false, move});
      if (clearToEnd) ways.push_back({false, true, move});
    }
  }
  State best;
  std::string bestOut;
  for (const Way& way : ways) {
    State s = state_;
    std::string out = Plan(s, job, way);
    if (bestOut.empty() || out.size() < bestOut.size()) {
      best = std::move(s);
      bestOut = std::move(out);
    }
  }
  state_ = std::move(best);
  setupSent_ = true;  // the first frame always clears
  return bestOut;
}

std::string Renderer::Reset() {
  std::string out;
  if (usesLineDrawing_ && state_.at.lineDrawing != 0) out += caps_.lineDrawingOff;
  out += caps_.resetAttributes;
  state_.at.penKnown = false;
  state_.at.lineDrawing = usesLineDrawing_ ? -1 : 0;
  return out;
}

std::string Renderer::Plan(State& s, const Job& j, const Way& way) const {
  std::string out;
  if (way.clearFirst) Clear(s, j, out);
  if (way.shift.by != 0) ApplyShift(s, j, way.shift, out);
  const Frame& f = j.frame;
  int endRow = f.rows;
  if (way.clearToEnd) {
    // The rows from endRow on are blank in one background.
    while (endRow > 0 && BlankTail(j, endRow - 1) == 0 &&
           (endRow == f.rows || j.Want(endRow - 1, 0) == j.Want(endRow, 0)))
      --endRow;
  }
  for (int r = 0; r < endRow; ++r) PaintRow(s, j, r, out);
  if (endRow < f.rows) {
    bool dirty = false;
    for (int r = endRow; r < f.rows && !dirty; ++r)
      for (int c = 0; c < f.columns && !dirty; ++c) dirty = Differs(s, j, r, c);
    if (dirty) {
      const int8_t background = j.Want(endRow, 0).background;
      MoveTo(s.at, j, endRow, 0, out);
      SetBackground(s.at, background, out);
      out += caps_.clearToEnd;
      for (size_t i = static_cast<size_t>(endRow * f.columns); i < s.shown.size(); ++i)
        s.shown[i] = BlankLook(background);
    }
  }
  MoveTo(s.at, j, f.cursorRow, f.cursorColumn, out);
  return out;
}

Renderer::Shift Renderer::BestShift(const State& s, const Job& j) const {
  // For each distance, the block of rows where moving gains the most: the
  // cells of text that a move puts in place, less those it takes out of
  // place. The best block of all, if it gains enough to pay for the moves.
  const int rows = j.frame.rows;
  Shift best;
  int bestGain = MinShiftGain;
  for (int by = -MaxShift; by <= MaxShift; ++by) {
    if (by == 0 || caps_.insertLines[std::abs(by)].empty() || caps_.deleteLines[std::abs(by)].empty()) continue;
    int gain = 0, first = 0;
    for (int r = std::max(0, by); r < rows + std::min(0, by); ++r) {
      if (gain <= 0) {
        gain = 0;
        first = r;
      }
      gain += TextMatches(s, j, r, r - by) - TextMatches(s, j, r, r);
      if (gain > bestGain) {
        bestGain = gain;
        best = Shift{by, first, r + 1};
      }
    }
  }
  return best;
}

int Renderer::TextMatches(const State& s, const Job& j, int targetRow, int shownRow) const {
  const int columns = j.frame.columns;
  int matches = 0;
  for (int c = 0; c < columns; ++c) {
    const Look& want = j.Want(targetRow, c);
    if (!want.blank && s.shown[static_cast<size_t>(shownRow * columns + c)] == want) ++matches;
  }
  return matches;
}

void Renderer::ApplyShift(State& s, const Job& j, const Shift& shift, std::string& out) const {
  // The rows that move over others are deleted first, then the rows that
  // open up are inserted, so the rows outside the block stay where they
  // are; at the bottom of the terminal one of the two is not needed.
  const int count = std::abs(shift.by);
  const int columns = j.frame.columns;
  SetBackground(s.at, caps_.colors >= 8 ? AnsiBlack : int8_t{-1}, out);
  auto edit = [&](int row, const std::string& lines) {
    MoveTo(s.at, j, row, 0, out);
    out += lines;
    s.at.row = s.at.column = -1;
  };
  if (shift.by > 0) {
    if (shift.end < terminalRows_) edit(shift.end - count, caps_.deleteLines[count]);
    edit(shift.first - count, caps_.insertLines[count]);
  } else {
    edit(shift.first, caps_.deleteLines[count]);
    if (shift.end + count < terminalRows_) edit(shift.end, caps_.insertLines[count]);
  }
  const Look blank = BlankLook(caps_.backColorErase || caps_.colors < 8 ? s.at.pen.background : int8_t{-1});
  std::vector<Look> before = s.shown;
  const int opened = shift.by > 0 ? shift.first - count : shift.end;
  for (int r = opened; r < opened + count; ++r)
    for (int c = 0; c < columns; ++c) s.shown[static_cast<size_t>(r * columns + c)] = blank;
  for (int r = shift.first; r < shift.end; ++r)
    for (int c = 0; c < columns; ++c)
      s.shown[static_cast<size_t>(r * columns + c)] = before[static_cast<size_t>((r - shift.by) * columns + c)];
}

void Renderer::Clear(State& s, const Job& j, std::string& out) const {
  if (!setupSent_ && usesLineDrawing_) out += caps_.lineDrawingSetup;
  SetBackground(s.at, caps_.colors >= 8 ? AnsiBlack : int8_t{-1}, out);
  out += caps_.clearScreen;
  s.at.row = 0;
  s.at.column = 0;
  // Without background colour erase the cleared cells take the terminal's
  // default colours, which are not black on every terminal.
  const int8_t background = caps_.backColorErase || caps_.colors < 8 ? s.at.pen.background : int8_t{-1};
  s.shown.assign(j.wanted.size(), BlankLook(background));
  s.shownValid = true;
}

void Renderer::PaintRow(State& s, const Job& j, int r, std::string& out) const {
  const int columns = j.frame.columns;
  Look* shown = s.shown.data() + static_cast<size_t>(r * columns);
  const int tail = CanErase() ? BlankTail(j, r) : columns;
  bool dirtyTail = false;
  for (int c = tail; c < columns && !dirtyTail; ++c) dirtyTail = shown[c] != j.Want(r, c);
  if (!dirtyTail) {
    PaintCells(s.at, shown, j, r, 0, columns, out);
    return;
  }
  // Either write every changed cell, or the changes before the blank end
  // of the row and then erase the rest of it.
  std::vector<Look> cellsRow(shown, shown + columns), eraseRow(cellsRow);
  Pointer cells = s.at, erase = s.at;
  std::string byCells, byErase;
  PaintCells(cells, cellsRow.data(), j, r, 0, columns, byCells);
  PaintCells(erase, eraseRow.data(), j, r, 0, tail, byErase);
  const int8_t background = j.Want(r, tail).background;
  MoveTo(erase, j, r, tail, byErase);
  SetBackground(erase, background, byErase);
  byErase += caps_.clearLine;
  for (int c = tail; c < columns; ++c) eraseRow[static_cast<size_t>(c)] = BlankLook(background);
  const bool byEraseWins = byErase.size() < byCells.size();
  s.at = byEraseWins ? erase : cells;
  std::copy_n((byEraseWins ? eraseRow : cellsRow).begin(), columns, shown);
  out += byEraseWins ? byErase : byCells;
}

void Renderer::PaintCells(Pointer& at, Look* shown, const Job& j, int r, int from, int to, std::string& out) const {
  for (int c = from; c < to; ++c) {
    if (shown[c] == j.Want(r, c) || SkipsCell(r, c)) continue;
    MoveTo(at, j, r, c, out);
    WriteCell(at, j, r, c, out);
    shown[c] = j.Want(r, c);
  }
}

void Renderer::WriteCell(Pointer& at, const Job& j, int r, int c, std::string& out) const {
  const GlyphOut& g = glyphs_[j.frame.At(r, c).ch];
  SetPen(at, j.Want(r, c), out);
  if (usesLineDrawing_ && at.lineDrawing != (g.lineDrawing ? 1 : 0)) {
    out += g.lineDrawing ? caps_.lineDrawingOn : caps_.lineDrawingOff;
    at.lineDrawing = g.lineDrawing ? 1 : 0;
  }
  out += g.bytes;
  // In the last column the terminal wraps now or at the next character;
  // either way the next move must not count on where the cursor is.
  if (c + 1 < terminalColumns_) {
    at.column = c + 1;
  } else {
    at.row = at.column = -1;
  }
}

void Renderer::MoveTo(Pointer& at, const Job& j, int r, int c, std::string& out) const {
  if (at.row == r && at.column == c) return;
  std::string move;
  const bool canMove = Motion(at, r, c, move);
  // On the same row, writing the cells in between again may be shorter.
  if (at.row == r && at.column >= 0 && at.column < c && c - at.column <= MaxRewrite) {
    Pointer rewrite = at;
    std::string text;
    for (int k = at.column; k < c; ++k) WriteCell(rewrite, j, r, k, text);
    if (!canMove || text.size() < move.size()) {
      at = rewrite;
      out += text;
      return;
    }
  }
  out += move;
  at.row = r;
  at.column = c;
}

bool Renderer::Motion(const Pointer& at, int r, int c, std::string& out) const {
  std::optional<std::string> best;
  if (!caps_.Position(r, c).empty()) best = caps_.Position(r, c);
  if (r == 0 && c == 0 && !caps_.home.empty()) Consider(best, caps_.home);
  if (at.row >= 0) {
    std::string vertical;
    std::string horizontal;
    if (Vertical(at.row, r, vertical) && Horizontal(at.column, c, horizontal)) Consider(best, vertical + horizontal);
    if (!caps_.toRow[r].empty() && Horizontal(at.column, c, horizontal)) Consider(best, caps_.toRow[r] + horizontal);
  }
  return Taken(best, out);
}

bool Renderer::Horizontal(int from, int to, std::string& out) const {
  std::optional<std::string> best;
  Counted(best, to - from, caps_.right, caps_.right1, caps_.left, caps_.left1);
  if (!caps_.toColumn[to].empty()) Consider(best, caps_.toColumn[to]);
  if (!caps_.carriageReturn.empty() && from != 0) {
    if (to == 0) Consider(best, caps_.carriageReturn);
    if (to > 0 && !caps_.right[to].empty()) Consider(best, caps_.carriageReturn + caps_.right[to]);
  }
  return Taken(best, out);
}

bool Renderer::Vertical(int from, int to, std::string& out) const {
  std::optional<std::string> best;
  Counted(best, to - from, caps_.down, caps_.down1, caps_.up, caps_.up1);
  return Taken(best, out);
}

void Renderer::ResetPen(Pointer& at, std::string& out) const {
  out += caps_.resetAttributes;
  at.penKnown = true;
  at.pen = Pen{static_cast<int8_t>(caps_.resetForeground), static_cast<int8_t>(caps_.resetBackground), false, false};
  if (usesLineDrawing_) at.lineDrawing = resetEndsLineDrawing_ ? 0 : -1;
}

void Renderer::SetPen(Pointer& at, const Look& look, std::string& out) const {
  if (look.blank) {
    SetBackground(at, look.background, out);
    return;
  }
  const Pen& pen = at.pen;
  std::string sgr;
  // Bold and blink go off, and the default colours come back, only with a
  // reset of everything.
  if (!at.penKnown || (pen.bold && !look.bold) || (pen.blink && !look.blink) ||
      (look.foreground < 0 && pen.foreground >= 0) || (look.background < 0 && pen.background >= 0))
    ResetPen(at, sgr);
  if (look.bold && !at.pen.bold) sgr += caps_.bold;
  if (look.blink && !at.pen.blink) sgr += caps_.blink;
  if (look.foreground >= 0 && look.foreground != at.pen.foreground) sgr += caps_.foreground[look.foreground];
  if (look.background >= 0 && look.background != at.pen.background) sgr += caps_.background[look.background];
  at.pen = Pen{look.foreground, look.background, look.bold, look.blink};
  out += Combined(std::move(sgr));
}

void Renderer::SetBackground(Pointer& at, int8_t background, std::string& out) const {
  if (at.penKnown && at.pen.background == background) return;
  std::string sgr;
  if (!at.penKnown || background < 0) ResetPen(at, sgr);
  if (background >= 0 && at.pen.background != background) {
    sgr += caps_.background[background];
    at.pen.background = background;
  }
  out += Combined(std::move(sgr));
}

std::string Renderer::Combined(std::string sgr) const {
  if (!caps_.combinedSgr) return sgr;
  // A run of ESC [ parameters m becomes one ESC [ with all the parameters.
  std::string parameters;
  int count = 0;
  for (size_t at = 0; at < sgr.size(); ++count) {
    const size_t end = sgr.find('m', at);
    if (sgr.compare(at, 2, "\x1b[") != 0 || end == std::string::npos) return sgr;
    const std::string one = sgr.substr(at + 2, end - at - 2);
    parameters += (count > 0 ? ";" : "") + (one.empty() ? std::string("0") : one);
    at = end + 1;
  }
  return count > 1 ? "\x1b[" + parameters + "m" : sgr;
}

bool Renderer::CanErase() const { return !caps_.clearLine.empty() && (caps_.backColorErase || caps_.colors < 8); }

bool Renderer::SkipsCell(int r, int c) const {
  // Without a deferred wrap, a character in the bottom right corner would
  // scroll the whole screen.
  return caps_.autoMargins && !caps_.wrapDeferred && r == terminalRows_ - 1 && c == terminalColumns_ - 1;
}

bool Renderer::Differs(const State& s, const Job& j, int r, int c) const {
  return !s.shownValid || s.shown[static_cast<size_t>(r * j.frame.columns + c)] != j.Want(r, c);
}

int Renderer::BlankTail(const Job& j, int r) const {
  const Frame& f = j.frame;
  int tail = f.columns;
  while (tail > 0 && j.Want(r, tail - 1).blank && j.Want(r, tail - 1).background == j.Want(r, f.columns - 1).background)
    --tail;
  return tail;
}

}  // namespace velk
