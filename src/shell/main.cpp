// velkedit: the sysop's editor for the game's data files, run in the game
// directory. main owns the terminal and the ways the program ends.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "backup/backup_run.h"
#include "console/console.h"
#include "console/curses_terminal.h"
#include "console/terminal_text.h"
#include "program/exits.h"
#include "recordfile/fatal_error.h"
#include "shell/clock.h"
#include "shell/command_line.h"
#include "shell/startup.h"

namespace {

using namespace velk;

// The fatal error report on the screen, as the game's tools show it; the same
// line goes to standard error once the terminal is back, with its place.
void ReportOnScreen(Console& console, const FatalError& e) {
  console.SetColor(7);
  console.NewLine();
  console.PrintText("Error " + std::to_string(e.number));
  console.Present();
}

// File names come from the directory and from links anyone who can write it
// may have planted, so they are escaped like every outside text.
void ReportOnStderr(const FatalError& e) { std::fprintf(stderr, "%s\n", EscapedForTerminal(FatalErrorText(e)).c_str()); }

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

// -C DIR: the run works in DIR as if started there, so the game, the batch
// file and every relative name see the same directory.
bool EnterGameDirectory(const std::filesystem::path& dir) {
  if (dir.empty() || chdir(dir.c_str()) == 0) return true;
  std::fprintf(stderr, "velkedit: -C %s: %s\n", EscapedForTerminal(dir.string()).c_str(), std::strerror(errno));
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const CommandLine commandLine = ParseCommandLine(argc, argv);
  if (commandLine.exitStatus >= 0) return commandLine.exitStatus;
  if (!EnterGameDirectory(commandLine.gameDir)) return 2;
  if (commandLine.command) {
    // What the commands print escapes what the locale's character set
    // cannot show.
    std::setlocale(LC_CTYPE, "");
    try {
      return commandLine.command();
    } catch (const FatalError& e) {
      ReportOnStderr(e);
      return 1;
    }
  }

  std::setlocale(LC_ALL, "");
  // A file-size limit (ulimit -f) must fail the write that passes it (EFBIG,
  // error 61, the terminal restored, no temporary file left) instead of
  // killing the program mid-save.
  std::signal(SIGXFSZ, SIG_IGN);
  auto terminal = std::make_unique<CursesTerminal>();
  Console console(*terminal, terminal.get());
  Platform platform{TodayFromClock, std::make_shared<BackupRun>(RunStampFromClock())};
  try {
    RunEditor(console, std::filesystem::current_path(), platform);
  } catch (const QuitRequest&) {
    terminal->Restore();
    return 0;
  } catch (const StartGameRequest& request) {
    terminal->Restore();
    // A hang-up or stop that came during the save: the game is not started
    // on a terminal that has gone.
    if (int sig = terminal->PendingStopSignal()) return 128 + sig;
    FatalError e = StartGame(request);
    ReportOnStderr(e);
    return 1;
  } catch (const FatalError& e) {
    ReportOnScreen(console, e);
    terminal->Restore();
    ReportOnStderr(e);
    return 1;
  } catch (const TerminalHangUp& hangUp) {
    terminal->Restore();
    return 128 + (hangUp.signal ? hangUp.signal : 1);
  }
}
