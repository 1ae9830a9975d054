#pragma once
// Where the run shows the progress of long work: in the editor a free row of
// the screen, put back as it was when the work ends; for a command its
// standard error, when that is a terminal (main installs neither otherwise).
#include <optional>
#include <string>

#include "console/console.h"
#include "program/progress.h"

namespace velk {

// The lowest blank row below the cursor, else the lowest blank row, else the
// last row, holds the line while the work runs.
class ProgressRow : public ProgressDisplay {
 public:
  explicit ProgressRow(Console& console) : console_(console) {}
  void Show(std::string_view doing, std::string_view file, int percent) override;
  void Clear() override;

 private:
  int FreeRow() const;

  Console& console_;
  struct Saved {
    int row;
    std::array<Cell, ScreenColumns> cells;
  };
  std::optional<Saved> saved_;
};

// One line on a terminal's standard error, rewritten in place after a CR and
// blanked at the end, so the output that follows starts on a clean line.
class ProgressOnStderr : public ProgressDisplay {
 public:
  explicit ProgressOnStderr(int fd) : fd_(fd) {}
  void Show(std::string_view doing, std::string_view file, int percent) override;
  void Clear() override;

 private:
  void Put(const std::string& bytes);
  size_t Width() const;

  int fd_;
  size_t shown_ = 0;  // columns of the line on the terminal
};

}  // namespace velk
