// Placeholder until the terminal backend is built; replaced by the real sources.
#include <stdexcept>

#include "console/curses_terminal.h"

namespace velk {
namespace {
[[noreturn]] void NotYet() { throw std::logic_error("terminal backend not built yet"); }
}  // namespace
CursesTerminal::CursesTerminal() { NotYet(); }
CursesTerminal::~CursesTerminal() = default;
std::string CursesTerminal::ReadKey() { NotYet(); }
void CursesTerminal::Show(const Screen&) { NotYet(); }
void CursesTerminal::Restore() {}
}  // namespace velk
