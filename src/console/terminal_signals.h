#pragma once
// The signals the terminal backend acts on, and giving the terminal back
// when the program dies. Handlers only record what came; the backend acts
// on it while it waits for a key, so work under way (a save) completes.
#include <termios.h>

#include <string>

namespace velk {

class TerminalSignals {
 public:
  // Installs the handlers and blocks the signals they record. Signals
  // ignored at start (nohup) stay ignored.
  TerminalSignals();
  // Unblocks (a stop signal that came meanwhile is only recorded) and puts
  // the old handlers back.
  ~TerminalSignals();
  TerminalSignals(const TerminalSignals&) = delete;
  TerminalSignals& operator=(const TerminalSignals&) = delete;

  enum class Wake { Input, Signal, Timeout, HangUp };
  // Waits until `fd` has input, a signal comes in, or `timeoutMs` passes
  // (-1: no limit). The recorded signals are let in only here.
  Wake WaitForInput(int fd, int timeoutMs);

  // The stop signal (hang-up, terminate, quit, interrupt) that came and has
  // not been acted on, or 0. One that is waiting blocked counts too.
  int StopSignal();
  // The stop signal recorded, also after the handlers are gone.
  static int Recorded();
  bool TakeResize();
  bool TakeSuspend();
  // Stops the process as the suspend signal would; returns when it is
  // continued. The caller gives the terminal back first.
  void SuspendNow();

  // What a crash (or an end without the normal restore) writes to `out`,
  // and the modes it sets back on `in`: prepared now, since a crash handler
  // may only call async-signal-safe functions. Cleared by Disarm.
  static void Arm(int in, int out, const termios& modes, const std::string& bytes);
  static void Disarm();
};

}  // namespace velk
