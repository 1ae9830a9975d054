#include "console/terminal_signals.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iterator>

namespace velk {

namespace {

constexpr int StopSignals[] = {SIGHUP, SIGTERM, SIGQUIT, SIGINT};
constexpr int OtherSignals[] = {SIGWINCH, SIGTSTP, SIGCONT};
constexpr int CrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr size_t Handled = std::size(StopSignals) + std::size(OtherSignals);

volatile sig_atomic_t stopSignal = 0;
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t suspended = 0;

void Record(int sig) {
  if (sig == SIGWINCH) {
    resized = 1;
  } else if (sig == SIGTSTP) {
    suspended = 1;
  } else if (sig == SIGCONT) {
    resized = 1;  // the terminal may have been used meanwhile: draw it again
  } else if (stopSignal == 0) {
    stopSignal = sig;
  }
}

// The emergency restore, prepared by Arm.
struct termios armedModes;
int armedIn = -1;
int armedOut = -1;
char armedBytes[512];
size_t armedLength = 0;
volatile sig_atomic_t armed = 0;

void EmergencyRestore() {
  if (armed == 0) return;
  armed = 0;
  ssize_t ignored = write(armedOut, armedBytes, armedLength);
  tcsetattr(armedIn, TCSANOW, &armedModes);
  (void)ignored;
}

void RestoreAfterCrash(int sig) {
  EmergencyRestore();
  signal(sig, SIG_DFL);
  raise(sig);
}

std::terminate_handler previousTerminate = nullptr;

[[noreturn]] void RestoreThenTerminate() {
  EmergencyRestore();
  if (previousTerminate != nullptr) previousTerminate();
  std::abort();
}

struct Installed {
  sigset_t savedMask;
  struct sigaction saved[Handled];
  int numbers[Handled];
  bool crashSet[std::size(CrashSignals)] = {};
};
Installed installed;

sigset_t RecordedSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : StopSignals) sigaddset(&set, sig);
  for (int sig : OtherSignals) sigaddset(&set, sig);
  return set;
}

}  // namespace

TerminalSignals::TerminalSignals() {
  stopSignal = 0;
  resized = 0;
  suspended = 0;
  struct sigaction record {};
  record.sa_handler = Record;
  record.sa_mask = RecordedSet();
  record.sa_flags = 0;  // no restart: the wait for input must wake up
  size_t i = 0;
  for (int sig : StopSignals) installed.numbers[i++] = sig;
  for (int sig : OtherSignals) installed.numbers[i++] = sig;
  for (i = 0; i < Handled; ++i) {
    sigaction(installed.numbers[i], nullptr, &installed.saved[i]);
    // An ignored hang-up then shows as the end of the input instead; an
    // ignored suspend (no job control) stays without effect.
    if (installed.saved[i].sa_handler != SIG_IGN) sigaction(installed.numbers[i], &record, nullptr);
  }
  sigset_t blocked = RecordedSet();
  sigprocmask(SIG_BLOCK, &blocked, &installed.savedMask);

  for (size_t k = 0; k < std::size(CrashSignals); ++k) {
    struct sigaction current {};
    sigaction(CrashSignals[k], nullptr, &current);
    if (current.sa_handler != SIG_DFL) continue;  // a sanitizer's, say: leave it
    struct sigaction crash {};
    crash.sa_handler = RestoreAfterCrash;
    sigemptyset(&crash.sa_mask);
    crash.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigaction(CrashSignals[k], &crash, nullptr);
    installed.crashSet[k] = true;
  }
  previousTerminate = std::set_terminate(RestoreThenTerminate);
  static bool atExitRegistered = false;
  if (!atExitRegistered) {
    std::atexit(EmergencyRestore);
    atExitRegistered = true;
  }
}

TerminalSignals::~TerminalSignals() {
  for (size_t k = 0; k < std::size(CrashSignals); ++k) {
    if (installed.crashSet[k]) signal(CrashSignals[k], SIG_DFL);
    installed.crashSet[k] = false;
  }
  std::set_terminate(previousTerminate);
  // Unblock while the handlers are still ours: a signal that came in
  // meanwhile is only recorded, and the way out already taken goes on.
  sigprocmask(SIG_SETMASK, &installed.savedMask, nullptr);
  for (size_t i = 0; i < Handled; ++i) sigaction(installed.numbers[i], &installed.saved[i], nullptr);
}

TerminalSignals::Wake TerminalSignals::WaitForInput(int fd, int timeoutMs) {
  pollfd input{fd, POLLIN, 0};
  timespec limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000000L};
  const int ready = ppoll(&input, 1, timeoutMs < 0 ? nullptr : &limit, &installed.savedMask);
  if (ready < 0) return Wake::Signal;  // EINTR; anything else shows at the read
  if (ready == 0) return Wake::Timeout;
  if (input.revents & POLLIN) return Wake::Input;
  return Wake::HangUp;
}

int TerminalSignals::StopSignal() {
  if (stopSignal == 0) {
    // Let a waiting one in, so a key typed ahead cannot hide it.
    sigset_t waiting;
    sigpending(&waiting);
    for (int sig : StopSignals) {
      if (sigismember(&waiting, sig) == 1) {
        sigset_t ours;
        sigprocmask(SIG_SETMASK, &installed.savedMask, &ours);
        sigprocmask(SIG_SETMASK, &ours, nullptr);
        break;
      }
    }
  }
  return stopSignal;
}

int TerminalSignals::Recorded() { return stopSignal; }

bool TerminalSignals::TakeResize() {
  const bool was = resized != 0;
  resized = 0;
  return was;
}

bool TerminalSignals::TakeSuspend() {
  const bool was = suspended != 0;
  suspended = 0;
  return was;
}

void TerminalSignals::SuspendNow() {
  struct sigaction ours {};
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGTSTP, &stop, &ours);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(SIGTSTP);  // stops here until continued
  sigprocmask(SIG_BLOCK, &only, nullptr);
  sigaction(SIGTSTP, &ours, nullptr);
  // The continue signal is taken now: the caller draws everything again
  // anyway.
  sigset_t resume;
  sigemptyset(&resume);
  sigaddset(&resume, SIGCONT);
  sigprocmask(SIG_UNBLOCK, &resume, nullptr);
  sigprocmask(SIG_BLOCK, &resume, nullptr);
}

void TerminalSignals::Arm(int in, int out, const termios& modes, const std::string& bytes) {
  armed = 0;
  armedIn = in;
  armedOut = out;
  armedModes = modes;
  armedLength = std::min(bytes.size(), sizeof armedBytes);
  std::memcpy(armedBytes, bytes.data(), armedLength);
  armed = 1;
}

void TerminalSignals::Disarm() { armed = 0; }

}  // namespace velk
