#include "console/tty_terminal.h"

#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

#include "console/screen_frame.h"

namespace velk {

namespace {

// A lone Esc is known once this long has passed without the rest of a
// sequence; long enough for a sequence split over a slow link.
constexpr int EscDelayMs = 75;
// While a frame waits for the terminal's output queue to empty, the queue
// is looked at this often.
constexpr int OutputPollMs = 10;

int QueuedOutput(int out) {
  int queued = 0;
  return ioctl(out, TIOCOUTQ, &queued) == 0 ? queued : 0;
}

termios RawModes(termios modes) {
  modes.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  // No output processing: a line feed moves down only, as the renderer
  // counts on.
  modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  // Ctrl+C, Ctrl+Z and Ctrl+\ are keys, not signals.
  modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  modes.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  modes.c_cflag |= CS8;
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  return modes;
}

}  // namespace

TtyTerminal::TtyTerminal(TerminalCaps caps, const Charset& charset, int in, int out)
    : caps_(std::move(caps)),
      renderer_(caps_, charset),
      parser_(charset, KeyDecoder(caps_.keys)),
      in_(in),
      out_(out),
      outputQueued_(QueuedOutput),
      pacer_(caps_.Position(0, 0).starts_with("\x1b[")) {
  if (!isatty(in_) || tcgetattr(in_, &saved_) != 0)
    throw TerminalUnusable{"velkedit: standard input is not a terminal"};
  signals_ = std::make_unique<TerminalSignals>();
  raw_ = RawModes(saved_);
  tcsetattr(in_, TCSANOW, &raw_);
  TerminalSignals::Arm(in_, out_, saved_, renderer_.Reset() + caps_.leaveScreen);
  active_ = true;
  ReadSize();
  // Goes out with the first frame, in the same write.
  pending_ = caps_.enterScreen;
}

TtyTerminal::~TtyTerminal() { Restore(); }

void TtyTerminal::ReadSize() {
  winsize size{};
  if (ioctl(out_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    rows_ = size.ws_row;
    columns_ = size.ws_col;
  } else {
    // A link that reports no size (a serial line, some telnet servers).
    rows_ = caps_.lines > 0 ? caps_.lines : LeastRows;
    columns_ = caps_.columns > 0 ? caps_.columns : ScreenColumns;
  }
  renderer_.SetTerminalSize(rows_, columns_);
}

bool TtyTerminal::TooSmall() const { return rows_ < LeastRows || columns_ < ScreenColumns; }

Frame TtyTerminal::FrameOf(const Screen& screen, bool question) const {
  return TooSmall() ? NoticeFrame(screen, rows_, columns_, question) : ScreenFrame(screen, rows_);
}

void TtyTerminal::Show(const Screen& screen) {
  if (!active_) return;
  last_ = screen;
  haveLast_ = true;
  undrawn_ = true;
  // A key already here changes the screen again at once: the frame after
  // it is the one worth sending.
  if (!KeyWaiting()) DrawIfSent();
}

bool TtyTerminal::KeyWaiting() {
  if (!active_) return false;
  if (!parser_.KeyWaiting()) ReadWaitingInput();
  return parser_.KeyWaiting();
}

void TtyTerminal::Draw() {
  undrawn_ = false;
  const Frame frame = FrameOf(last_, answering_);
  std::string bytes = renderer_.Render(frame);
  bytes += pacer_.AfterFrame(std::chrono::steady_clock::now(), pending_.size() + bytes.size(), RequestAfter(frame));
  if (!Write(std::move(bytes))) throw TerminalHangUp{0};
}

std::string_view TtyTerminal::RequestAfter(const Frame& frame) const {
  if (!caps_.ansiFamily) return StatusRequest;
  const std::string answer =
      "\x1b[" + std::to_string(frame.cursorRow + 1) + ";" + std::to_string(frame.cursorColumn + 1) + "R";
  return parser_.ReadsAsKey(answer) ? std::string_view() : PositionRequest;
}

bool TtyTerminal::DrawIfSent() {
  // A frame still going out is replaced by the newest one, not followed by
  // every one in between.
  TakeAnswers();
  if (undrawn_ && pacer_.MayDraw(std::chrono::steady_clock::now()) && outputQueued_(out_) == 0) Draw();
  return !undrawn_;
}

void TtyTerminal::TakeAnswers() { pacer_.Answered(std::chrono::steady_clock::now(), parser_.TakeStatusAnswers()); }

int TtyTerminal::UndrawnWaitMs() {
  const auto now = std::chrono::steady_clock::now();
  if (!pacer_.MayDraw(now)) return static_cast<int>(pacer_.Wait(now).count());
  return OutputPollMs;
}

void TtyTerminal::TakeAwaitedAnswer() {
  // Keys typed meanwhile are dropped with it: the editor is leaving. Told
  // to stop, it does not wait: no one may be there to answer.
  if (signals_ == nullptr || signals_->StopSignal() != 0) return;
  TakeAnswers();
  while (pacer_.Awaiting(std::chrono::steady_clock::now())) {
    pollfd input{in_, POLLIN, 0};
    if (poll(&input, 1, static_cast<int>(pacer_.Wait(std::chrono::steady_clock::now()).count())) < 0 && errno != EINTR)
      return;
    if ((input.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return;
    if ((input.revents & POLLIN) != 0) {
      char buffer[4096];
      const ssize_t n = read(in_, buffer, sizeof buffer);
      if (n <= 0) return;
      parser_.Feed(std::string_view(buffer, static_cast<size_t>(n)));
      while (parser_.Next(false)) {
      }
      TakeAnswers();
    }
  }
}

void TtyTerminal::ReadWaitingInput() {
  pollfd input{in_, POLLIN, 0};
  if (poll(&input, 1, 0) == 1 && (input.revents & POLLIN) != 0) ReadInput();
}

bool TtyTerminal::Write(std::string bytes) {
  bytes.insert(0, pending_);
  pending_.clear();
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(out_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

std::string TtyTerminal::ReadKey() {
  if (!active_) throw TerminalHangUp{0};
  int heldMs = 0;  // how long input has been held back without more coming
  for (;;) {
    if (int sig = signals_->StopSignal()) throw TerminalHangUp{sig};
    const int limitMs = CheckLimits();
    if (signals_->TakeSuspend()) Suspend();
    if (signals_->TakeResize()) Redraw();
    std::optional<std::string> key = parser_.Next(false);
    if (!key) {
      // No whole key: the screen is due, once the line has room for it.
      const bool drawn = DrawIfSent();
      // A key or character may be under way: wait the Esc delay for the
      // rest of it, else take it as it stands.
      const bool held = parser_.HoldsBack();
      int waitMs = held ? EscDelayMs - heldMs : -1;
      if (!drawn) {
        const int undrawnMs = UndrawnWaitMs();
        if (waitMs < 0 || waitMs > undrawnMs) waitMs = undrawnMs;
      }
      if (limitMs >= 0 && (waitMs < 0 || waitMs > limitMs)) waitMs = limitMs;
      const auto wake = signals_->WaitForInput(in_, waitMs);
      if (wake == TerminalSignals::Wake::Timeout) {
        if (held) heldMs += waitMs;
        if (held && heldMs >= EscDelayMs) {
          key = parser_.Next(true);
          heldMs = 0;
        }
      } else if (wake != TerminalSignals::Wake::Signal) {
        ReadInput();
        heldMs = 0;
      }
    }
    if (!key) continue;
    // An answer before the key came before it.
    TakeAnswers();
    pacer_.KeyCame(std::chrono::steady_clock::now());
    if (!TooSmall() || answering_) return *key;
    // Keys typed while the screen cannot be seen are dropped, but for Q.
    if (*key == "Q" || *key == "q") throw SizeNoticeQuit{};
  }
}

void TtyTerminal::ReadInput() {
  char buffer[4096];
  const ssize_t n = read(in_, buffer, sizeof buffer);
  if (n > 0) {
    lastInput_ = std::chrono::steady_clock::now();
    if (warned_) {
      // The warning goes with the next frame, drawn whole.
      warned_ = false;
      renderer_.Forget();
      undrawn_ = haveLast_;
    }
    parser_.Feed(std::string_view(buffer, static_cast<size_t>(n)));
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    throw TerminalHangUp{0};  // the end of the input, or the terminal gone
  }
}

void TtyTerminal::SetLimits(const SessionLimits& limits) {
  limits_ = limits;
  lastInput_ = std::chrono::steady_clock::now();
}

int TtyTerminal::CheckLimits() {
  using namespace std::chrono;
  const auto now = steady_clock::now();
  std::optional<steady_clock::time_point> next;
  auto consider = [&](steady_clock::time_point end, const char* reason, const char* warning) {
    if (now >= end) throw TerminalHangUp{0, reason};
    if (now >= end - SessionLimits::WarnAhead) {
      // Over a screen already drawn, or the frame would cover it at once.
      if (!warned_ && haveLast_ && !undrawn_)
        Warn(warning + std::to_string(duration_cast<seconds>(end - now).count() + 1) + " seconds.");
      if (!warned_) next = now + milliseconds(OutputPollMs);
    } else {
      next = std::min(next.value_or(end), end - SessionLimits::WarnAhead);
    }
    next = std::min(next.value_or(end), end);
  };
  if (limits_.idle.count() > 0) consider(lastInput_ + limits_.idle, "idle limit", "No key for a while: ending in ");
  if (limits_.end) consider(*limits_.end, "time limit", "Your time is almost up: ending in ");
  if (!next) return -1;
  return static_cast<int>(duration_cast<milliseconds>(*next - now).count()) + 1;
}

// On the bottom row, over what is there, until the next key.
void TtyTerminal::Warn(const std::string& text) {
  warned_ = true;
  const int row = std::min(rows_, MaxRows) - 1;
  Write(renderer_.Reset() + caps_.Position(std::max(row, 0), 0) + caps_.clearLine + text);
  renderer_.Forget();
}

void TtyTerminal::Redraw() {
  // After a resize or a stop the terminal may show anything: draw it all.
  tcsetattr(in_, TCSANOW, &raw_);
  ReadSize();
  if (haveLast_) Draw();
}

void TtyTerminal::Leave() {
  TakeAwaitedAnswer();
  Write(LeaveScreen());
  tcsetattr(in_, TCSANOW, &saved_);
}

std::string TtyTerminal::LeaveScreen() {
  // Before the first frame the alternate screen was not entered yet.
  const bool entered = pending_.empty();
  pending_.clear();
  return renderer_.Reset() + (entered ? caps_.leaveScreen : std::string());
}

void TtyTerminal::Suspend() {
  Leave();
  signals_->SuspendNow();
  pending_ = caps_.enterScreen;
  Redraw();
}

void TtyTerminal::Restore() {
  if (active_) {
    TakeAwaitedAnswer();
    // Without an alternate screen to leave, the screen is cleared instead,
    // as the leaving paths clear it.
    Write(LeaveScreen() + (caps_.leaveScreen.empty() ? caps_.clearScreen : std::string()));
    tcsetattr(in_, TCSANOW, &saved_);
  }
  active_ = false;
  TerminalSignals::Disarm();
  signals_.reset();
}

void TtyTerminal::HandOver(const Screen& screen, bool lineAfter) {
  if (!active_ && !handedOver_) return;
  if (active_) {
    TakeAwaitedAnswer();
    // Off the alternate screen, then the screen drawn again where the
    // shell's was.
    Write(LeaveScreen());
    // Back on the screen the shell had, which is to be drawn over; without
    // an alternate screen the editor's is still there.
    if (!caps_.leaveScreen.empty()) renderer_.Forget();
    active_ = false;
    handedOver_ = true;
  }
  tcsetattr(in_, TCSANOW, &raw_);
  std::string out = renderer_.Render(FrameOf(screen, true));
  if (lineAfter) {
    out += "\r\n";
    renderer_.Forget();
  }
  out += renderer_.Reset();
  Write(out);
  tcsetattr(in_, TCSANOW, &saved_);
}

int TtyTerminal::PendingStopSignal() { return signals_ ? signals_->StopSignal() : TerminalSignals::Recorded(); }

}  // namespace velk

namespace velk {

std::unique_ptr<TtyTerminal> OpenTerminal(const std::string& charset, std::string& note) {
  TerminalCaps caps = DescribeTerminal(std::getenv("TERM"), note);
  const Charset set = ChooseCharset(charset, nl_langinfo(CODESET), caps.ansiFamily);
  return std::make_unique<TtyTerminal>(std::move(caps), set, STDIN_FILENO, STDOUT_FILENO);
}

}  // namespace velk

namespace velk {

std::unique_ptr<TtyTerminal> OpenDoorTerminal(const std::string& charset, int rows, int columns) {
  TerminalCaps caps = AnsiCaps();
  // The keys the BBS's TERM describes still count; the drawing is ANSI.SYS's.
  const char* term = std::getenv("TERM");
  bool found = false;
  if (term != nullptr && *term != '\0') caps.keys = TerminfoCaps(term, found).keys;
  caps.lines = rows;
  caps.columns = columns;
  const Charset set = ChooseCharset(charset, "", true);
  return std::make_unique<TtyTerminal>(std::move(caps), set, STDIN_FILENO, STDOUT_FILENO);
}

}  // namespace velk
