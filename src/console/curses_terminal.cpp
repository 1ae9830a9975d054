// The terminal backend on ncursesw. The program draws into the in-memory
// screen; Show copies the cells that changed into curses' virtual screen and
// lets curses send the difference. ReadKey turns terminal input into DOS keys
// through the key table, and is the only place where signals are acted on:
// their handlers only record them, so work under way (a save) completes.
#include "console/curses_terminal.h"

#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <array>
#include <deque>
#include <exception>
#include <map>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "console/key_decoder.h"
#include "console/terminal_text.h"
#include "console/screen.h"

namespace velk {

namespace {

// A lone Esc is known once this long has passed without the rest of a
// sequence; long enough for a sequence split over a slow link.
constexpr int EscDelayMs = 75;
constexpr size_t MaxPendingEvents = 64;

// DOS colour n is curses colour CursesOrder[n & 7].
constexpr short CursesOrder[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                  COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

constexpr int StopSignals[] = {SIGHUP, SIGTERM, SIGQUIT, SIGINT};
constexpr int CrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

volatile sig_atomic_t stopSignal = 0;

void RecordStop(int sig) {
  if (stopSignal == 0) stopSignal = sig;
}

// What a crash needs to give the terminal back, prepared while the program
// still runs: a crash handler may only call async-signal-safe functions.
struct termios savedTermios;
bool haveTermios = false;
char crashRestore[256];
size_t crashRestoreLength = 0;

void RestoreAfterCrash(int sig) {
  if (haveTermios) tcsetattr(STDIN_FILENO, TCSANOW, &savedTermios);
  if (crashRestoreLength > 0) {
    ssize_t ignored = write(STDOUT_FILENO, crashRestore, crashRestoreLength);
    (void)ignored;
  }
  signal(sig, SIG_DFL);
  raise(sig);
}

void AddCrashRestore(const char* capability) {
  const char* text = tigetstr(capability);
  if (text == nullptr || text == reinterpret_cast<char*>(-1)) return;
  size_t length = std::strlen(text);
  if (crashRestoreLength + length > sizeof crashRestore) return;
  std::memcpy(crashRestore + crashRestoreLength, text, length);
  crashRestoreLength += length;
}

CursesTerminal* liveTerminal = nullptr;
std::terminate_handler previousTerminate = nullptr;

void RestoreLiveTerminal() {
  if (liveTerminal != nullptr) liveTerminal->Restore();
}

[[noreturn]] void RestoreThenTerminate() {
  RestoreLiveTerminal();
  if (previousTerminate != nullptr) previousTerminate();
  std::abort();
}

bool IsEsc(const KeyEvent& e) { return !e.isKeyCode && e.value == 0x1B; }

bool IsBlank(const Cell& cell) { return (cell.ch == 0x00 || cell.ch == ' ') && (cell.attr & 0x70) == 0; }

// A blank on black looks the same in every foreground, so its colour is
// chosen to cost nothing: between words it takes the colour of the text
// before it (no colour change), before any text the colour of a cleared
// screen. After the last text of a row it keeps that text's colour where
// the terminal clears a line in the colour already set (`clearInColor`),
// else it too takes the cleared screen's colour.
std::array<Cell, ScreenColumns> WithBlanksAsNeighbours(const std::array<Cell, ScreenColumns>& row,
                                                       bool clearInColor) {
  std::array<Cell, ScreenColumns> out = row;
  int end = ScreenColumns;
  while (end > 0 && IsBlank(row[end - 1])) --end;
  uint8_t previous = 7;
  for (int c = 0; c < ScreenColumns; ++c) {
    if (!IsBlank(row[c])) {
      previous = row[c].attr;
    } else if (c < end) {
      out[c] = Cell{' ', previous};
    } else {
      // Blink would keep curses from clearing the rest of the line.
      out[c] = Cell{' ', clearInColor ? static_cast<uint8_t>(previous & 0x7F) : uint8_t{7}};
    }
  }
  return out;
}

}  // namespace

struct CursesTerminal::State {
  SCREEN* term = nullptr;
  bool active = false;
  bool unicode = false;
  bool hasColors = false;
  bool colors16 = false;
  bool clearInColor = false;   // clearing to the end of a line keeps the colour set

  Screen last;              // the screen Show was last given
  bool haveLast = false;
  Screen shown;             // what curses' virtual screen holds
  bool shownValid = false;
  bool noticeShown = false;

  std::deque<KeyEvent> pending;
  std::map<int, int> aliases;   // codes the terminal description gives our sequences
  int readableButEmpty = 0;

  sigset_t savedMask;       // the mask before ours; ReadKey waits with it
  struct sigaction savedStop[std::size(StopSignals)];
  bool crashHandlerSet[std::size(CrashSignals)] = {};

  bool TooSmall() const { return LINES < ScreenRows || COLS < ScreenColumns; }

  // Pair 0 (curses' own light grey on black) is left alone: curses goes
  // back to it after every update, and changing to it costs a full reset.
  short PairFor(int foreground) const {
    return static_cast<short>((colors16 ? foreground : (foreground & 7)) + 1);
  }

  void SetUpColors() {
    hasColors = has_colors();
    if (!hasColors || start_color() == ERR) {
      hasColors = false;
      return;
    }
    colors16 = COLORS >= 16 && COLOR_PAIRS > 16;
    const int count = colors16 ? 16 : 8;
    for (int fg = 0; fg < count; ++fg) {
      short color = static_cast<short>(CursesOrder[fg & 7] + ((fg & 8) ? 8 : 0));
      init_pair(static_cast<short>(fg + 1), color, COLOR_BLACK);
    }
    // Bold is not part of what a line clear keeps, so only 16 colours count.
    clearInColor = colors16 && tigetflag("bce") > 0;
  }

  // Binds the xterm-style sequences of the key table that the terminal's
  // description lacks (screen-256color has no Alt+F keys, for one).
  void TeachKeys() {
    for (const KeyBinding& b : KeyBindings()) {
      if (b.keyCode == 0 || b.sequence.empty()) continue;
      std::string sequence(b.sequence);
      int existing = key_defined(sequence.c_str());
      if (existing == 0) {
        define_key(sequence.c_str(), b.keyCode);
      } else if (existing > 0 && existing != b.keyCode && DosKeyForCode(existing).empty()) {
        aliases[existing] = b.keyCode;
      }
    }
  }

  void DrawCell(int r, int c, Cell cell) {
    const int fg = cell.attr & 0x0F;
    attr_t attrs = A_NORMAL;
    short pair = 0;
    if (hasColors) pair = PairFor(fg);
    if ((fg & 8) && !colors16) attrs |= A_BOLD;
    if (cell.attr & 0x80) attrs |= A_BLINK;
    if (unicode) {
      wchar_t text[2] = {static_cast<wchar_t>(Cp437ToUnicode(cell.ch)), L'\0'};
      cchar_t glyph;
      setcchar(&glyph, text, attrs, pair, nullptr);
      mvadd_wch(r, c, &glyph);
    } else {
      NarrowGlyph g = Cp437ToNarrow(cell.ch);
      chtype ch = g.alternate ? NCURSES_ACS(g.ch) : static_cast<chtype>(static_cast<unsigned char>(g.ch));
      mvaddch(r, c, ch | attrs | COLOR_PAIR(pair));
    }
  }

  void Paint() {
    if (noticeShown) {
      erase();
      noticeShown = false;
      shownValid = false;
    }
    for (int r = 0; r < ScreenRows; ++r) {
      if (shownValid && shown.cells[r] == last.cells[r]) continue;
      auto row = WithBlanksAsNeighbours(last.cells[r], clearInColor);
      for (int c = 0; c < ScreenColumns; ++c) DrawCell(r, c, row[c]);
    }
    shown = last;
    shownValid = true;
    int column = last.column < 1 ? 1 : (last.column > ScreenColumns ? ScreenColumns : last.column);
    int row = last.row < 1 ? 1 : (last.row > ScreenRows ? ScreenRows : last.row);
    move(row - 1, column - 1);
    refresh();
  }

  void DrawNotice() {
    erase();
    std::string text = "Please make the terminal at least 80x25 (it is " + std::to_string(COLS) + "x" +
                       std::to_string(LINES) + ").";
    attrset(hasColors ? COLOR_PAIR(PairFor(7)) : A_NORMAL);
    mvaddnstr(0, 0, text.c_str(), COLS > 0 ? COLS : 0);
    refresh();
    noticeShown = true;
    shownValid = false;
  }

  void Redraw() {
    shownValid = false;
    if (TooSmall()) {
      DrawNotice();
    } else if (haveLast) {
      clearok(curscr, TRUE);   // the terminal may have reflowed what it showed
      Paint();
    }
  }

  // Acts on a recorded stop signal. Signals that arrived while blocked are
  // let in here first, so a key typed ahead cannot hide them.
  void ThrowIfStopped() {
    if (stopSignal == 0) {
      sigset_t waiting;
      sigpending(&waiting);
      for (int sig : StopSignals) {
        if (sigismember(&waiting, sig) == 1) {
          sigset_t ours;
          sigprocmask(SIG_SETMASK, &savedMask, &ours);
          sigprocmask(SIG_SETMASK, &ours, nullptr);
          break;
        }
      }
    }
    if (stopSignal != 0) throw TerminalHangUp{stopSignal};
  }

  // The next input event; with `wait` false, only one already available.
  bool ReadEvent(bool wait, KeyEvent& out) {
    for (;;) {
      wint_t ch = 0;
      errno = 0;
      int rc = get_wch(&ch);
      if (rc == KEY_CODE_YES) {
        readableButEmpty = 0;
        int code = static_cast<int>(ch);
        if (code == KEY_RESIZE) {
          Redraw();
          continue;
        }
        if (auto it = aliases.find(code); it != aliases.end()) code = it->second;
        out = {true, code};
        return true;
      }
      if (rc == OK) {
        readableButEmpty = 0;
        out = {false, static_cast<int32_t>(ch)};
        return true;
      }
      if (errno == EIO || errno == EBADF || errno == ENXIO) throw TerminalHangUp{0};
      if (!wait) return false;
      // Readable twice with nothing to read is the end of the input.
      if (readableButEmpty >= 2) throw TerminalHangUp{0};
      ThrowIfStopped();
      pollfd input{STDIN_FILENO, POLLIN, 0};
      int ready = ppoll(&input, 1, nullptr, &savedMask);
      if (ready < 0) {
        if (errno == EINTR) continue;
        throw TerminalHangUp{0};
      }
      if (input.revents & (POLLHUP | POLLERR | POLLNVAL)) throw TerminalHangUp{0};
      // Readable with no byte waiting is the end of the input. Bytes that
      // make no character (a stray 0x80, a cut-off UTF-8 sequence) are
      // waiting bytes all the same: curses drops them, the program goes on.
      if (input.revents & POLLIN) {
        int waiting = 0;
        if (ioctl(STDIN_FILENO, FIONREAD, &waiting) == 0 && waiting > 0) {
          readableButEmpty = 0;
        } else {
          ++readableButEmpty;
        }
      }
    }
  }
};

CursesTerminal::CursesTerminal() : state_(std::make_unique<State>()) {
  State& s = *state_;
  if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &savedTermios) == 0) haveTermios = true;

  // Our handlers go in before curses starts, so curses leaves these signals
  // to us; they stay blocked except while ReadKey waits.
  struct sigaction stop {};
  stop.sa_handler = RecordStop;
  sigemptyset(&stop.sa_mask);
  for (int sig : StopSignals) sigaddset(&stop.sa_mask, sig);
  stop.sa_flags = 0;   // no restart: the wait in ReadKey must wake up
  for (size_t i = 0; i < std::size(StopSignals); ++i) {
    sigaction(StopSignals[i], nullptr, &s.savedStop[i]);
    // An ignored signal stays ignored (nohup): a hang-up then shows as the
    // end of the input instead.
    if (s.savedStop[i].sa_handler != SIG_IGN) sigaction(StopSignals[i], &stop, nullptr);
  }
  sigset_t blocked = stop.sa_mask;
  sigaddset(&blocked, SIGWINCH);
  sigprocmask(SIG_BLOCK, &blocked, &s.savedMask);

  s.term = newterm(nullptr, stdout, stdin);
  if (s.term == nullptr) {
    sigprocmask(SIG_SETMASK, &s.savedMask, nullptr);
    for (size_t i = 0; i < std::size(StopSignals); ++i) sigaction(StopSignals[i], &s.savedStop[i], nullptr);
    const char* name = std::getenv("TERM");
    std::fprintf(stderr, "velkedit: cannot use this terminal (TERM=%s)\n", EscapedForTerminal(name ? name : "").c_str());
    std::exit(1);
  }
  set_term(s.term);
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  scrollok(stdscr, FALSE);
  set_escdelay(EscDelayMs);
  curs_set(1);
  s.unicode = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  s.SetUpColors();
  s.TeachKeys();

  crashRestoreLength = 0;
  AddCrashRestore("sgr0");
  AddCrashRestore("cnorm");
  AddCrashRestore("rmkx");
  AddCrashRestore("rmcup");
  for (size_t i = 0; i < std::size(CrashSignals); ++i) {
    struct sigaction current {};
    sigaction(CrashSignals[i], nullptr, &current);
    if (current.sa_handler != SIG_DFL) continue;   // a sanitizer's, say: leave it
    struct sigaction crash {};
    crash.sa_handler = RestoreAfterCrash;
    sigemptyset(&crash.sa_mask);
    crash.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigaction(CrashSignals[i], &crash, nullptr);
    s.crashHandlerSet[i] = true;
  }
  liveTerminal = this;
  previousTerminate = std::set_terminate(RestoreThenTerminate);
  static bool atExitRegistered = false;
  if (!atExitRegistered) {
    std::atexit(RestoreLiveTerminal);
    atExitRegistered = true;
  }
  s.active = true;
}

CursesTerminal::~CursesTerminal() { Restore(); }

void CursesTerminal::Restore() {
  if (!state_ || !state_->active) return;
  State& s = *state_;
  s.active = false;
  endwin();
  delscreen(s.term);
  s.term = nullptr;
  if (haveTermios) tcsetattr(STDIN_FILENO, TCSANOW, &savedTermios);
  std::fflush(stdout);
  for (size_t i = 0; i < std::size(CrashSignals); ++i) {
    if (s.crashHandlerSet[i]) signal(CrashSignals[i], SIG_DFL);
  }
  // Unblock while our handlers are still in place: a stop signal that came
  // in meanwhile is only recorded, and the way out already taken goes on.
  sigprocmask(SIG_SETMASK, &s.savedMask, nullptr);
  for (size_t i = 0; i < std::size(StopSignals); ++i) sigaction(StopSignals[i], &s.savedStop[i], nullptr);
  if (liveTerminal == this) {
    liveTerminal = nullptr;
    std::set_terminate(previousTerminate);
  }
}

int CursesTerminal::PendingStopSignal() const { return stopSignal; }

void CursesTerminal::Show(const Screen& screen) {
  State& s = *state_;
  if (!s.active) return;
  s.last = screen;
  s.haveLast = true;
  if (s.TooSmall()) {
    if (!s.noticeShown) s.DrawNotice();
    return;
  }
  s.Paint();
}

std::string CursesTerminal::ReadKey() {
  State& s = *state_;
  if (!s.active) throw TerminalHangUp{0};
  for (;;) {
    s.ThrowIfStopped();
    KeyEvent event;
    if (s.pending.empty()) {
      s.ReadEvent(true, event);
      s.pending.push_back(event);
    }
    // An Esc may begin a sequence or an Alt key: take what arrived with it.
    if (IsEsc(s.pending.front())) {
      while (s.pending.size() < MaxPendingEvents && s.ReadEvent(false, event)) s.pending.push_back(event);
    }
    std::vector<KeyEvent> events(s.pending.begin(), s.pending.end());
    DecodedKey decoded = DecodeKey(events);
    s.pending.erase(s.pending.begin(), s.pending.begin() + static_cast<std::ptrdiff_t>(decoded.used));
    // Keys typed while the screen cannot be seen are dropped.
    if (decoded.key.empty() || s.TooSmall()) continue;
    return decoded.key;
  }
}

}  // namespace velk
