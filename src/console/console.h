#pragma once
// The console operations every screen is drawn with, on the in-memory
// screen, with the keyboard behind WaitKey and PromptLine.
#include <string>
#include <string_view>

#include "console/screen.h"
#include "console/terminal.h"

namespace velk {

class Console {
 public:
  // `display` may be null (tests): then nothing is shown anywhere.
  Console(KeySource& keys, Display* display) : keys_(keys), display_(display) {}

  void ClearScreen();
  void SetColor(int color);               // 0-31; above 15 sets blink; else error 5
  int Color() const;                      // the colour set, as SetColor takes it
  void MoveCursor(int row, int column);   // 1-25, 1-80; else error 5
  void PrintText(std::string_view text);  // by the fit rule
  void PrintNumber(double value, int digits);
  void NewLine();
  std::string WaitKey();  // the next key, upper-cased; never empty
  // Prints the prompt and reads a typed line (Enter ends it); returns only
  // its first item: up to the first comma, or between double quotes.
  std::string PromptLine(std::string_view prompt);
  void PrintMenuLine(std::string_view letter, std::string_view label);
  // The start every titled screen shares: cleared, row 1 empty, the title
  // (its leading blanks part of it) on row 2 in light magenta; the cursor
  // ends at the start of row 3.
  void BeginScreen(std::string_view title);

  // Shows the screen as it stands.
  void Present();
  // While on, keys answer a question asked from the terminal's size notice
  // (the terminal shows it there).
  void AnswerFromNotice(bool on) { keys_.AnswerFromNotice(on); }
  // Whether the sysop has typed ahead: a key is waiting to be read.
  bool KeyWaiting() { return keys_.KeyWaiting(); }

  // Back to the state of a fresh start: blank cells in colour 7, cursor
  // home, no pending wrap (the display still shows the old screen until
  // something is drawn over it).
  void Reset() { screen = Screen{}; }

  Screen screen;

 private:
  void PutChar(unsigned char ch);  // writes one cell and advances
  void ScrollUp();
  void EraseBack();            // PromptLine: blank the previous cell
  std::string ReadKeyShown();  // show the screen, then read one key

  KeySource& keys_;
  Display* display_;
};

// The arrow an editor key stands for. A two-byte key is compared by its
// scan code alone, upper-cased: so Alt+F1, Alt+F9, Alt+F4 and Alt+F6
// (scan codes "h", "p", "k", "m") read as Up, Down, Left and Right.
enum class Arrow { None, Up, Down, Left, Right };
Arrow ArrowOf(std::string_view key);

// Home, End, Page Up and Page Down, compared like the arrows.
enum class PageKey { None, Home, End, PageUp, PageDown };
PageKey PageKeyOf(std::string_view key);

// F1 or ?, the keys that show a screen's help.
bool IsHelpKey(std::string_view key);

// The first item of a typed line, as PromptLine returns it.
std::string FirstItem(std::string_view line);

// Upper-cases a key: a-z and the CP437 letters with an upper-case form.
std::string UpperKey(std::string_view key);

}  // namespace velk
