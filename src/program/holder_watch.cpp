#include "program/holder_watch.h"

#include <exception>
#include <utility>

namespace velk {

namespace {

constexpr std::chrono::seconds ScanInterval{1};

}  // namespace

HolderWatch::HolderWatch(Scan scan, Clock clock)
    : scan_(std::move(scan)), clock_(std::move(clock)), thread_([this] { Run(); }) {}

HolderWatch::~HolderWatch() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

HolderWatch::Found HolderWatch::Latest(bool mayScan) {
  std::unique_lock lock(mutex_);
  if (!started_) {
    started_ = true;
    StartScan();
    changed_.wait(lock, [this] { return haveResult_; });
  } else if (mayScan && !due_ && clock_() - lastStart_ >= ScanInterval) {
    StartScan();
  }
  return latest_;
}

void HolderWatch::Settle() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !due_; });
}

void HolderWatch::StartScan() {
  due_ = true;
  lastStart_ = clock_();
  changed_.notify_all();
}

void HolderWatch::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return due_ || stop_; });
    if (stop_) return;
    lock.unlock();
    Found found;
    bool ok = true;
    try {
      found = scan_();
    } catch (const std::exception&) {
      ok = false;  // the menu goes on showing the scan before
    }
    lock.lock();
    if (ok) latest_ = std::move(found);
    haveResult_ = true;
    due_ = false;
    changed_.notify_all();
  }
}

}  // namespace velk
