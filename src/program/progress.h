#pragma once
// Long work says how far it has come. A purge, a backup copy, a restore or
// an import that runs past about half a second shows what it is doing, on
// which file, and the share done, wherever the run can show it: a free row
// of the editor's screen, or a command's standard error on a terminal. The
// place is set once for the run, at its edge (as the system-call seam is),
// so the file halves report without knowing any screen; without a place
// nothing is shown and nothing is left behind.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace velk {

using ProgressClock = std::chrono::steady_clock;

// Where the progress line goes.
class ProgressDisplay {
 public:
  virtual ~ProgressDisplay() = default;
  // Shows what is done, on which file, and the share done (0-99), in place
  // of what it showed before (ProgressLine makes the line).
  virtual void Show(std::string_view doing, std::string_view file, int percent) = 0;
  // Puts back what was there before the first Show.
  virtual void Clear() = 0;
  virtual ProgressClock::time_point Now() { return ProgressClock::now(); }
};

// The run's display; nullptr: none.
void SetProgressDisplay(ProgressDisplay* display);

// One piece of long work, shown from half a second on, and cleared when it
// ends. Work inside other work (a copy during a save) shows in its place
// while it runs.
class Progress {
 public:
  // `doing` says what ("Purging"), `file` names it as the user finds it;
  // `total` is the bytes the work will go through.
  Progress(std::string doing, std::string file, uint64_t total);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // `done` of the total bytes are done.
  void Update(uint64_t done);

 private:
  ProgressDisplay* display_;
  std::string doing_, file_;
  uint64_t total_;
  ProgressClock::time_point start_, shownAt_;
  int percentShown_ = -1;
  Progress* outer_;
};

// The line shown: what, which file and the share done, cut to `width`
// columns by leaving out the start of the file's name.
std::string ProgressLine(std::string_view doing, std::string_view file, int percent, size_t width);

}  // namespace velk
