#include "program/progress.h"

#include <algorithm>

namespace velk {

namespace {

// Shorter work is over before anyone waits for it; after that the line
// changes at most this often, so a slow terminal line is not filled with it.
constexpr auto ShowAfter = std::chrono::milliseconds(500);
constexpr auto ShowEvery = std::chrono::milliseconds(100);

ProgressDisplay* runDisplay = nullptr;
Progress* innermost = nullptr;

}  // namespace

void SetProgressDisplay(ProgressDisplay* display) { runDisplay = display; }

Progress::Progress(std::string doing, std::string file, uint64_t total)
    : display_(runDisplay), doing_(std::move(doing)), file_(std::move(file)), total_(total), outer_(innermost) {
  if (display_ != nullptr) start_ = display_->Now();
  innermost = this;
}

Progress::~Progress() {
  innermost = outer_;
  if (display_ == nullptr || percentShown_ < 0) return;
  try {
    display_->Clear();
  } catch (...) {
    // Ending work (or unwinding from an error) goes on; a terminal that has
    // gone is noticed at the next key.
  }
  // The outer work, whose line this one replaced, shows again at its next
  // update.
  if (outer_ != nullptr) outer_->percentShown_ = -1;
}

void Progress::Update(uint64_t done) {
  if (display_ == nullptr || innermost != this) return;
  const ProgressClock::time_point now = display_->Now();
  if (now - start_ < ShowAfter || (percentShown_ >= 0 && now - shownAt_ < ShowEvery)) return;
  // 100% only once the work has ended, which is when the line goes.
  const uint64_t total = std::max<uint64_t>(total_, 1);
  const int percent = static_cast<int>(std::min<uint64_t>(std::min(done, total) * 100 / total, 99));
  if (percent == percentShown_) return;
  display_->Show(doing_, file_, percent);
  percentShown_ = percent;
  shownAt_ = now;
}

std::string ProgressLine(std::string_view doing, std::string_view file, int percent, size_t width) {
  const std::string share = " " + std::to_string(percent) + "%";
  const std::string head = std::string(doing) + " ";
  std::string name(file);
  const size_t room = width > head.size() + share.size() ? width - head.size() - share.size() : 0;
  if (name.size() > room) {
    name = room > 3 ? name.substr(name.size() - (room - 3)) : std::string();
    // Not from the middle of a UTF-8 character.
    while (!name.empty() && (static_cast<unsigned char>(name[0]) & 0xC0) == 0x80) name.erase(0, 1);
    if (room > 3) name = "..." + name;
  }
  return (head + name + share).substr(0, width);
}

}  // namespace velk
