#pragma once
// The terminal backend: draws the in-memory screen through the renderer and
// reads keys from the terminal itself (raw mode, the key table, the Esc
// delay), one write per frame. A screen is drawn only when no whole key is
// waiting, the terminal has sent out the frame before it, and the terminal
// has answered the status request sent after that frame (frame_pacer.h),
// so keys held down, typed ahead or sent one by one over a slow link cost
// a few frames, not one each.
#include <termios.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "console/charset.h"
#include "console/frame_pacer.h"
#include "console/key_parser.h"
#include "console/renderer.h"
#include "console/terminal.h"
#include "console/terminal_caps.h"
#include "console/terminal_signals.h"

namespace velk {

// Thrown by ReadKey (and Show) when the terminal went away (a hang-up, a
// failed read or write) or the program was told to stop (SIGTERM, SIGQUIT,
// SIGINT): end without saving.
struct TerminalHangUp {
  int signal = 0;                // the signal, or 0 when the terminal went away
  const char* reason = nullptr;  // a limit that ended the session, or null
};

// A door session's limits: the caller's inactivity, and the time the BBS
// gives the call. Each is warned of WarnAhead before it ends the session.
struct SessionLimits {
  static constexpr std::chrono::seconds WarnAhead{30};
  std::chrono::milliseconds idle{0};  // 0: no limit
  std::optional<std::chrono::steady_clock::time_point> end;
};

class TtyTerminal : public KeySource, public Display {
 public:
  // Takes over the terminal on `in` and `out`: raw modes, the alternate
  // screen. Throws TerminalUnusable when `in` is not a terminal.
  TtyTerminal(TerminalCaps caps, const Charset& charset, int in, int out);
  ~TtyTerminal() override;
  TtyTerminal(const TtyTerminal&) = delete;
  TtyTerminal& operator=(const TtyTerminal&) = delete;

  std::string ReadKey() override;
  void AnswerFromNotice(bool on) override { answering_ = on; }
  bool KeyWaiting() override;
  void Show(const Screen& screen) override;

  // Gives the terminal back as it was, with the shell's screen; safe to
  // call more than once.
  void Restore();
  // Gives the terminal back with `screen` left on it, for the game to draw
  // over or for a report to stay; with `lineAfter` the cursor ends on a
  // line of its own below the cursor's row. May be called again to change
  // what is left.
  void HandOver(const Screen& screen, bool lineAfter);
  // The stop signal that came while the program was busy, or 0.
  int PendingStopSignal();
  // How many bytes written to `out` the terminal has yet to send (TIOCOUTQ
  // by default); tests stand in for a slow line with their own.
  void SetOutputQueue(std::function<int(int out)> queued) { outputQueued_ = std::move(queued); }
  void SetLimits(const SessionLimits& limits);

 private:
  void ReadSize();
  bool TooSmall() const;
  Frame FrameOf(const Screen& screen, bool question) const;
  void Draw();
  // Draws the screen last shown if it is not drawn yet, the terminal's
  // output queue is empty and no status answer is awaited; true when
  // nothing is left to draw.
  bool DrawIfSent();
  // The request to follow `frame`; empty when its answer would read as a
  // key.
  std::string_view RequestAfter(const Frame& frame) const;
  // Tells the pacer of the answers the parser has passed over.
  void TakeAnswers();
  // How long ReadKey waits for input while a frame is undrawn.
  int UndrawnWaitMs();
  // Before the terminal is given back: the awaited status answer read, so
  // that it does not reach the shell or the game as typed input.
  void TakeAwaitedAnswer();
  // Reads what input has come, without waiting.
  void ReadWaitingInput();
  // Writes `bytes`, after what is pending, in one write where it can.
  bool Write(std::string bytes);
  void ReadInput();
  // Ends the session past a limit, warns ahead of one; returns how long
  // until the next thing to do about them (-1: nothing).
  int CheckLimits();
  void Warn(const std::string& text);
  void Redraw();
  void Suspend();
  void Leave();
  std::string LeaveScreen();

  TerminalCaps caps_;
  Renderer renderer_;
  KeyParser parser_;
  std::unique_ptr<TerminalSignals> signals_;
  int in_;
  int out_;
  termios saved_{};
  termios raw_{};
  int rows_ = 0;
  int columns_ = 0;
  std::string pending_;  // to go out before the next bytes
  Screen last_;
  bool haveLast_ = false;
  bool undrawn_ = false;  // last_ is not on the terminal yet
  std::function<int(int)> outputQueued_;
  FramePacer pacer_;
  bool answering_ = false;
  bool active_ = false;  // raw modes and the alternate screen are ours
  bool handedOver_ = false;
  SessionLimits limits_;
  std::chrono::steady_clock::time_point lastInput_ = std::chrono::steady_clock::now();
  bool warned_ = false;  // a warning stands over the screen
};

}  // namespace velk

namespace velk {

// The terminal the program runs on, standard input and output: its
// description from TERM, its character set from `charset` (empty: from the
// locale). `note` gets what is to be said on standard error at the end.
// Throws TerminalUnusable.
std::unique_ptr<TtyTerminal> OpenTerminal(const std::string& charset, std::string& note);

// The terminal of a door session: ANSI.SYS's sequences and code page 437
// (unless `charset` says otherwise) whatever TERM says, as the BBS passes
// the bytes to its caller; `rows` x `columns` where the pty gives no size.
std::unique_ptr<TtyTerminal> OpenDoorTerminal(const std::string& charset, int rows, int columns);

}  // namespace velk
