// Placeholder until the console is built; replaced by the real sources.
#include <stdexcept>

#include "console/console.h"

namespace velk {
namespace {
// Being noreturn, it lets the stubs below that return a string do without a return statement.
[[noreturn]] void NotYet() { throw std::logic_error("console not built yet"); }
}  // namespace
// screen.cpp defines this same function, so a program can link only one of the two files.
std::string Screen::RowText(int) const { NotYet(); }
void Console::ClearScreen() { NotYet(); }
void Console::SetColor(int) { NotYet(); }
void Console::MoveCursor(int, int) { NotYet(); }
void Console::PrintText(std::string_view) { NotYet(); }
void Console::PrintNumber(double, int) { NotYet(); }
void Console::NewLine() { NotYet(); }
void Console::WaitKey() { NotYet(); }
std::string Console::PromptLine(std::string_view) { NotYet(); }
void Console::PrintMenuLine(std::string_view, std::string_view) { NotYet(); }
// Throws like the rest, so a caller can't mistake a missing display for a drawn screen.
void Console::Present() { NotYet(); }
std::string FirstItem(std::string_view) { NotYet(); }
std::string UpperKey(std::string_view) { NotYet(); }
}  // namespace velk
