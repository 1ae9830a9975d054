// The console operations on the in-memory screen. Nothing here touches the
// terminal: the screen is handed to the Display only when a key is read (or
// on Present), so a whole screen drawn between two keys costs one update.
#include "console/console.h"

#include "base/fatal_error.h"
#include "base/number_text.h"

namespace velk {

namespace {

constexpr size_t MaxLineLength = 255;

unsigned char UpperByte(unsigned char ch) {
  if (ch >= 'a' && ch <= 'z') return static_cast<unsigned char>(ch - 'a' + 'A');
  switch (ch) {
    case 0x84:
      return 0x8E;  // a umlaut
    case 0x94:
      return 0x99;  // o umlaut
    case 0x81:
      return 0x9A;  // u umlaut
    case 0x82:
      return 0x90;  // e acute
    case 0xA4:
      return 0xA5;  // n tilde
    case 0x86:
      return 0x8F;  // a ring
    case 0x87:
      return 0x80;  // c cedilla
    default:
      return ch;
  }
}

bool IsLeftKey(const std::string& key) { return key == ExtendedKey(scan::Left); }

}  // namespace

void Console::ClearScreen() {
  for (auto& line : screen.cells)
    for (auto& cell : line) cell = Cell{' ', screen.attr};
  screen.row = 1;
  screen.column = 1;
  screen.pendingWrap = false;
}

void Console::SetColor(int color) {
  if (color < 0 || color > 31) ThrowFatal(IllegalFunctionCall, "set colour " + std::to_string(color));
  const uint8_t background = screen.attr & 0x70;
  const uint8_t blink = color >= 16 ? 0x80 : 0x00;
  screen.attr = static_cast<uint8_t>(background | blink | (color & 0x0F));
}

int Console::Color() const { return (screen.attr & 0x0F) | ((screen.attr & 0x80) != 0 ? 16 : 0); }

void Console::MoveCursor(int row, int column) {
  if (row < 1 || row > ScreenRows || column < 1 || column > ScreenColumns)
    ThrowFatal(IllegalFunctionCall, "move cursor to " + std::to_string(row) + "," + std::to_string(column));
  screen.row = row;
  screen.column = column;
  screen.pendingWrap = false;
}

void Console::PrintText(std::string_view text) {
  if (text.empty()) return;
  // While a wrap is pending the next character goes to column 1 of a fresh
  // row, so that is where the text is measured from.
  const int column = screen.pendingWrap ? 1 : screen.column;
  if (column + static_cast<int>(text.size()) - 1 > ScreenColumns && text.size() <= static_cast<size_t>(ScreenColumns))
    NewLine();
  for (char ch : text) PutChar(static_cast<unsigned char>(ch));
}

void Console::PrintNumber(double value, int digits) { PrintText(NumberText(value, digits)); }

void Console::NewLine() {
  if (screen.pendingWrap) {
    screen.pendingWrap = false;
    ScrollUp();
  }
  screen.column = 1;
  if (screen.row < ScreenRows)
    ++screen.row;
  else
    ScrollUp();
}

std::string Console::WaitKey() {
  std::string key;
  while (key.empty()) key = ReadKeyShown();
  return UpperKey(key);
}

std::string Console::PromptLine(std::string_view prompt) {
  // The prompt starts where the cursor is, even when it does not fit.
  for (char ch : prompt) PutChar(static_cast<unsigned char>(ch));

  std::string line;
  for (;;) {
    const std::string key = ReadKeyShown();
    if (key.empty()) continue;
    if (IsKey(key, EnterKey)) break;
    if (IsKey(key, BackspaceKey) || IsLeftKey(key)) {
      if (!line.empty()) {
        line.pop_back();
        EraseBack();
      }
      continue;
    }
    if (IsKey(key, EscKey)) {
      while (!line.empty()) {
        line.pop_back();
        EraseBack();
      }
      continue;
    }
    if (IsKey(key, CtrlZKey)) continue;
    if (line.size() >= MaxLineLength) continue;
    // An extended key other than Left enters byte 0, which shows as a blank.
    const char ch = key.size() >= 2 ? '\0' : key[0];
    line.push_back(ch);
    PutChar(static_cast<unsigned char>(ch));
  }
  NewLine();
  return FirstItem(line);
}

void Console::PrintMenuLine(std::string_view letter, std::string_view label) {
  SetColor(11);
  PrintText(std::string("  ").append(letter));
  SetColor(7);
  PrintText(") ");
  SetColor(3);
  PrintText(label);
  SetColor(15);
}

void Console::Present() {
  if (display_ != nullptr) display_->Show(screen);
}

void Console::PutChar(unsigned char ch) {
  if (screen.pendingWrap) {
    screen.pendingWrap = false;
    ScrollUp();
    screen.column = 1;
  }
  screen.cells[screen.row - 1][screen.column - 1] = Cell{ch, screen.attr};
  if (screen.column < ScreenColumns) {
    ++screen.column;
  } else if (screen.row < ScreenRows) {
    screen.column = 1;
    ++screen.row;
  } else {
    // Bottom right corner: the scroll waits for the next character or
    // NewLine, so a full bottom row does not push the screen up by itself.
    // Within one text the next character follows at once, which comes to
    // the same as scrolling at once.
    screen.pendingWrap = true;
  }
}

void Console::ScrollUp() {
  for (int r = 1; r < ScreenRows; ++r) screen.cells[r - 1] = screen.cells[r];
  for (auto& cell : screen.cells[ScreenRows - 1]) cell = Cell{' ', screen.attr};
}

void Console::EraseBack() {
  if (screen.pendingWrap) {
    // The last character sits in the bottom right corner, cursor on it.
    screen.pendingWrap = false;
  } else if (screen.column > 1) {
    --screen.column;
  } else if (screen.row > 1) {
    --screen.row;
    screen.column = ScreenColumns;
  } else {
    return;  // row 1, column 1: nowhere to go back to
  }
  screen.cells[screen.row - 1][screen.column - 1] = Cell{' ', screen.attr};
}

std::string Console::ReadKeyShown() {
  Present();
  return keys_.ReadKey();
}

std::string FirstItem(std::string_view line) {
  size_t pos = 0;
  while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t' || line[pos] == '\n')) ++pos;
  line.remove_prefix(pos);
  if (!line.empty() && line.front() == '"') {
    line.remove_prefix(1);
    return std::string(line.substr(0, line.find('"')));
  }
  return std::string(line.substr(0, line.find(',')));
}

// The scan code of a two-byte key, upper-cased as WaitKey does; 0 for any
// other key.
static unsigned char ScanCodeOf(std::string_view key) {
  return key.size() == 2 ? UpperByte(static_cast<unsigned char>(key[1])) : 0;
}

Arrow ArrowOf(std::string_view key) {
  switch (ScanCodeOf(key)) {
    case scan::Up:
      return Arrow::Up;
    case scan::Down:
      return Arrow::Down;
    case scan::Left:
      return Arrow::Left;
    case scan::Right:
      return Arrow::Right;
    default:
      return Arrow::None;
  }
}

PageKey PageKeyOf(std::string_view key) {
  switch (ScanCodeOf(key)) {
    case scan::Home:
      return PageKey::Home;
    case scan::End:
      return PageKey::End;
    case scan::PageUp:
      return PageKey::PageUp;
    case scan::PageDown:
      return PageKey::PageDown;
    default:
      return PageKey::None;
  }
}

bool IsHelpKey(std::string_view key) { return key == "?" || key == ExtendedKey(scan::F1); }

std::string UpperKey(std::string_view key) {
  std::string upper(key);
  for (char& ch : upper) ch = static_cast<char>(UpperByte(static_cast<unsigned char>(ch)));
  return upper;
}

void Console::BeginScreen(std::string_view title) {
  ClearScreen();
  SetColor(13);
  NewLine();
  PrintText(title);
  NewLine();
}

}  // namespace velk
