#pragma once
// The terminal backend on ncursesw: draws the in-memory screen with CP437
// glyphs and the 16 colours, and decodes terminal input into DOS keys.
#include <memory>
#include <string>

#include "console/terminal.h"

namespace velk {

// Thrown by ReadKey when the terminal went away (SIGHUP, a read error) or
// the program was told to stop (SIGTERM, SIGQUIT): end without saving.
struct TerminalHangUp {
  int signal = 0;   // the signal, or 0 for a read error
};

class CursesTerminal : public KeySource, public Display {
 public:
  CursesTerminal();             // takes over the terminal
  ~CursesTerminal() override;   // restores it
  CursesTerminal(const CursesTerminal&) = delete;
  CursesTerminal& operator=(const CursesTerminal&) = delete;

  std::string ReadKey() override;
  void Show(const Screen& screen) override;
  // Gives the terminal back as it was; safe to call more than once.
  void Restore();
  // The stop signal (hang-up, terminate, quit) that arrived while the program
  // was busy and has not yet been acted on, or 0.
  int PendingStopSignal() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace velk
