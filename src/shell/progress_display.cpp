#include "shell/progress_display.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "console/terminal_text.h"

namespace velk {

namespace {
// The colour of the line: light cyan, like the wizard's paths.
constexpr uint8_t ProgressAttr = 11;

bool Blank(const std::array<Cell, ScreenColumns>& row) {
  for (const Cell& cell : row)
    if (cell.ch != ' ' && cell.ch != 0) return false;
  return true;
}
}  // namespace

int ProgressRow::FreeRow() const {
  const Screen& s = console_.screen;
  for (int r = ScreenRows; r > s.row; --r)
    if (Blank(s.cells[r - 1])) return r;
  for (int r = ScreenRows; r >= 1; --r)
    if (Blank(s.cells[r - 1])) return r;
  return ScreenRows;
}

void ProgressRow::Show(std::string_view doing, std::string_view file, int percent) {
  Screen& s = console_.screen;
  if (!saved_) {
    const int row = FreeRow();
    saved_ = Saved{row, s.cells[row - 1]};
  }
  // Straight into the row's cells: the cursor, the colour and what the
  // screen routines print next stay as they were.
  const std::string line = ProgressLine(doing, file, percent, ScreenColumns);
  auto& cells = s.cells[saved_->row - 1];
  for (int col = 0; col < ScreenColumns; ++col)
    cells[col] = Cell{static_cast<uint8_t>(col < static_cast<int>(line.size()) ? line[col] : ' '), ProgressAttr};
  console_.Present();
}

void ProgressRow::Clear() {
  if (!saved_) return;
  console_.screen.cells[saved_->row - 1] = saved_->cells;
  saved_.reset();
  console_.Present();
}

size_t ProgressOnStderr::Width() const {
  winsize size{};
  if (ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 1) return size.ws_col - 1;
  return 79;
}

void ProgressOnStderr::Put(const std::string& bytes) {
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the line is only a help: a failed write loses nothing
    done += static_cast<size_t>(n);
  }
}

void ProgressOnStderr::Show(std::string_view doing, std::string_view file, int percent) {
  // The file's name comes from outside: escaped like every outside text.
  const std::string line = ProgressLine(doing, EscapedForTerminal(file), percent, Width());
  const size_t blanks = shown_ > line.size() ? shown_ - line.size() : 0;
  Put("\r" + line + std::string(blanks, ' '));
  shown_ = line.size() + blanks;
}

void ProgressOnStderr::Clear() {
  if (shown_ == 0) return;
  Put("\r" + std::string(shown_, ' ') + "\r");
  shown_ = 0;
}

}  // namespace velk
