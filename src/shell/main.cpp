// velkedit: the sysop's editor for the game's data files, run in the game
// directory. main owns the terminal and the ways the program ends.
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "backup/backup_run.h"
#include "base/fatal_error.h"
#include "changelog/run_user.h"
#include "console/console.h"
#include "console/terminal_text.h"
#include "console/tty_terminal.h"
#include "door/door_caller.h"
#include "program/exits.h"
#include "recordfile/open_file_scan.h"
#include "shell/clock.h"
#include "shell/command_line.h"
#include "shell/fatal_report.h"
#include "shell/game_directory.h"
#include "shell/progress_display.h"
#include "shell/startup.h"

namespace {

using namespace velk;

// Under an address-space limit (ulimit -v) the stack cannot grow once the
// heap has taken what is left, and a failed allocation deep in a parse would
// then die in the unwinder instead of being reported. So the stack is grown
// now, page by page from the top, and the unwinder's lazily bound functions
// are bound by one throw.
[[gnu::noinline]] void MakeRoomForRunningOutOfMemory() {
  constexpr size_t Room = 256 * 1024, Page = 4096;
  char room[Room];
  for (size_t at = Room; at >= Page; at -= Page) room[at - 1] = 0;
  room[0] = 0;
  asm volatile("" : : "r"(room) : "memory");  // the writes are not optimised away
  try {
    throw std::bad_alloc();
  } catch (const std::bad_alloc&) {
  }
}

// The fatal error report goes on the screen, as the game's tools show it;
// the same line goes to standard error once the terminal is back, with its
// place. File names come from the directory and from links anyone who can
// write it may have planted, so they are escaped like every outside text.
void ReportOnStderr(const FatalError& e) {
  std::fprintf(stderr, "%s\n", EscapedForTerminal(FatalErrorText(e)).c_str());
}

// Replaces this process with the game; returns only when that failed. No
// shell is involved, so nothing in a file name or a file can change what runs.
FatalError StartGame(const StartGameRequest& request) {
  if (chdir(request.directory.c_str()) != 0) {
    return FatalError{ErrorNumberFromErrno(errno, true), "start the game", request.directory.string()};
  }
  std::string name = request.executable.filename().string();
  std::string path = "./" + name;
  char* argv[] = {name.data(), nullptr};
  std::fflush(nullptr);
  // Handlers vanish on exec by themselves, but ignored signals and the signal
  // mask would be handed on to the game.
  for (int sig = 1; sig < NSIG; ++sig) std::signal(sig, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  execv(path.c_str(), argv);
  int err = errno;
  // ENOENT for a file that is there means its interpreter is missing: the
  // game exists but cannot be started.
  struct stat st {};
  bool missing = err == ENOENT && lstat(path.c_str(), &st) != 0;
  return FatalError{missing ? FileNotFound : PathFileAccessError, "start the game", request.executable.string()};
}

// The report stays on the screen after the end, the terminal given back.
int ReportFatal(const FatalError& e, TtyTerminal& terminal, Console& console) {
  ShowFatalError(console, e);
  terminal.HandOver(console.screen, true);
  terminal.Restore();
  ReportOnStderr(e);
  return 1;
}

// Drop files are a few hundred bytes; anything far longer is not one.
constexpr size_t MaxDropFileSize = 64 * 1024;

// A refusal at start goes on the terminal too, as one plain line, when the
// terminal is not where standard error goes: a door's standard error is the
// BBS's log, and the caller would see nothing but a blank screen.
void SayOnTerminal(const std::string& message) {
  struct stat out {
  }, err{};
  if (!isatty(STDOUT_FILENO) || fstat(STDOUT_FILENO, &out) != 0) return;
  if (fstat(STDERR_FILENO, &err) == 0 && S_ISCHR(err.st_mode) && err.st_rdev == out.st_rdev) return;
  termios modes{};
  // A terminal left cooked turns the line feed into CR LF itself.
  const bool addsReturn = tcgetattr(STDOUT_FILENO, &modes) == 0 && (modes.c_oflag & OPOST) && (modes.c_oflag & ONLCR);
  const std::string line = message + (addsReturn ? "\n" : "\r\n");
  ssize_t ignored = write(STDOUT_FILENO, line.data(), line.size());
  (void)ignored;
}

// Every way the run ends comes here, and gives the exit status.
int EndRun(std::exception_ptr end, TtyTerminal* terminal, Console* console) {
  try {
    std::rethrow_exception(end);
  } catch (const TerminalUnusable& e) {
    SayOnTerminal(e.message);
    std::fprintf(stderr, "%s\n", e.message.c_str());
    return 1;
  } catch (const QuitRequest&) {
    terminal->Restore();
    return 0;
  } catch (const StartGameRequest& request) {
    // The game draws over the editor's last screen.
    terminal->HandOver(console->screen, false);
    // A hang-up or stop that came during the save: the game is not started
    // on a terminal that has gone.
    if (int sig = terminal->PendingStopSignal()) {
      terminal->Restore();
      return 128 + sig;
    }
    return ReportFatal(StartGame(request), *terminal, *console);
  } catch (const FatalError& e) {
    return ReportFatal(e, *terminal, *console);
  } catch (const std::bad_alloc&) {
    // Out of memory before the menu (the start-up read): nothing to keep.
    if (terminal == nullptr || console == nullptr) {
      std::fputs("velkedit: Error 7 (Out of memory)\n", stderr);
      return 1;
    }
    return ReportFatal(FatalError{OutOfMemory, "", "", 0}, *terminal, *console);
  } catch (const TerminalHangUp& hangUp) {
    terminal->Restore();
    return 128 + (hangUp.signal ? hangUp.signal : 1);
  } catch (const std::exception& e) {
    if (terminal != nullptr) terminal->Restore();
    std::fprintf(stderr, "velkedit: %s\n", EscapedForTerminal(e.what()).c_str());
    return 1;
  } catch (...) {
    if (terminal != nullptr) terminal->Restore();
    std::fputs("velkedit: stopped by an unexpected error\n", stderr);
    return 1;
  }
}

// -C DIR: the run works in DIR as if started there, so the game, the batch
// file and every relative name see the same directory. The exit status when
// it cannot: 2 for a directory that is not there, 1 for a refused link.
int EnterGameDirectory(const std::filesystem::path& dir) {
  if (dir.empty()) return 0;
  try {
    const int fd = OpenGameDirectory(dir);
    if (fd >= 0) {
      const int rc = fchdir(fd);
      const int err = errno;
      close(fd);
      errno = err;
      if (rc == 0) return 0;
    }
  } catch (const FatalError& e) {
    ReportOnStderr(e);
    return 1;
  }
  std::fprintf(stderr, "velkedit: -C %s: %s\n", EscapedForTerminal(dir.string()).c_str(), std::strerror(errno));
  return 2;
}

// A door session's caller, from the drop file; none (and the status to end
// with in `status`) when the session may not start. Nothing of the game is
// read or written before this says yes.
std::optional<DoorCaller> AdmitCaller(const CommandLine& commandLine, int& status) {
  status = 1;
  std::ifstream in(commandLine.door, std::ios::binary);
  std::string text;
  text.resize(MaxDropFileSize);
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(in.gcount()));
  const std::string shown = EscapedForTerminal(commandLine.door.string());
  if (!in.eof()) {
    SayOnTerminal("This door cannot start.");
    std::fprintf(stderr, "velkedit: --door %s: %s\n", shown.c_str(),
                 in.is_open() ? "not a drop file (too long)" : std::strerror(errno));
    return std::nullopt;
  }
  try {
    DoorCaller caller = ReadDropFile(commandLine.door.filename().string(), text);
    std::string why;
    if (!IsSysop(caller, commandLine.doorLevel, why)) {
      SayOnTerminal("This door is for the sysop.");
      std::fprintf(stderr, "This door is for the sysop.\n");
      if (!why.empty()) std::fprintf(stderr, "%s\n", why.c_str());
      return std::nullopt;
    }
    if (!caller.ansi) {
      SayOnTerminal("This door needs an ANSI terminal.");
      std::fprintf(stderr, "velkedit: --door %s: the caller has no ANSI\n", shown.c_str());
      return std::nullopt;
    }
    status = 0;
    return caller;
  } catch (const DropFileUnreadable& e) {
    SayOnTerminal("This door cannot start.");
    std::fprintf(stderr, "%s\n", EscapedForTerminal(e.message).c_str());
    return std::nullopt;
  }
}

// The door session's terminal and limits, or the sysop's own.
std::unique_ptr<TtyTerminal> OpenTerminalFor(const CommandLine& commandLine, const std::optional<DoorCaller>& caller,
                                             std::string& note) {
  if (!caller) return OpenTerminal(commandLine.charset, note);
  auto terminal = OpenDoorTerminal(commandLine.charset, caller->rows > 0 ? caller->rows : 24,
                                   caller->columns > 0 ? caller->columns : 80);
  SessionLimits limits;
  limits.idle = std::chrono::milliseconds(static_cast<long long>(commandLine.idleMinutes * 60000));
  if (caller->secondsLeft >= 0)
    limits.end = std::chrono::steady_clock::now() + std::chrono::seconds(caller->secondsLeft);
  terminal->SetLimits(limits);
  return terminal;
}

}  // namespace

int main(int argc, char** argv) {
  MakeRoomForRunningOutOfMemory();
  const CommandLine commandLine = ParseCommandLine(argc, argv);
  if (commandLine.exitStatus >= 0) return commandLine.exitStatus;
  std::optional<DoorCaller> caller;
  if (!commandLine.door.empty()) {
    int refused = 0;
    caller = AdmitCaller(commandLine, refused);
    if (!caller) return refused;
  }
  if (const int status = EnterGameDirectory(commandLine.gameDir); status != 0) return status;
  // A file-size limit (ulimit -f) must fail the write that passes it (EFBIG,
  // error 61, the terminal restored, no temporary file left) instead of
  // killing the editor or a command mid-save.
  std::signal(SIGXFSZ, SIG_IGN);
  if (commandLine.command) {
    // What the commands print escapes what the locale's character set
    // cannot show.
    std::setlocale(LC_CTYPE, "");
    // Long work says how far it has come on a terminal; a script's log
    // gets only the output.
    ProgressOnStderr progress(STDERR_FILENO);
    if (isatty(STDERR_FILENO)) SetProgressDisplay(&progress);
    try {
      return commandLine.command();
    } catch (const FatalError& e) {
      ReportOnStderr(e);
      return 1;
    } catch (const std::bad_alloc&) {
      ReportOnStderr(FatalError{OutOfMemory, "", "", 0});
      return 1;
    }
  }

  std::setlocale(LC_ALL, "");
  std::string note;
  std::unique_ptr<TtyTerminal> terminal;
  std::unique_ptr<Console> console;
  std::unique_ptr<ProgressRow> progressRow;
  int status = 0;
  try {
    terminal = OpenTerminalFor(commandLine, caller, note);
    console = std::make_unique<Console>(*terminal, terminal.get());
    progressRow = std::make_unique<ProgressRow>(*console);
    SetProgressDisplay(progressRow.get());
    RunEditor(*console, std::filesystem::current_path(),
              Platform{.today = TodayFromClock,
                       .backups = std::make_shared<BackupRun>(RunStampFromClock()),
                       .user = caller ? std::function<RunUser()>([caller] {
                         RunUser user = CurrentUser();
                         user.bbsCaller = caller->name;
                         user.node = caller->node;
                         return user;
                       })
                                      : nullptr,
                       .holders = ScanProcesses,
                       .replacedHolders = ScanReplaced});
  } catch (...) {
    status = EndRun(std::current_exception(), terminal.get(), console.get());
  }
  SetProgressDisplay(nullptr);
  terminal.reset();
  if (!note.empty()) std::fprintf(stderr, "%s\n", note.c_str());
  return status;
}
