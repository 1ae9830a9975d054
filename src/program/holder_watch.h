#pragma once
// Who holds the game's files open, as the main menu shows it: the scans of
// every process (the holders of the game's files, and of files a save
// replaced) run on a thread of its own, at most once a second, so that a
// key on the menu never waits for them (beside thousands of processes a
// scan takes a large part of a second). The scans that decide a question,
// before a save, an import, a reset or a restore, do not come from here.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "recordfile/open_file_scan.h"

namespace velk {

class HolderWatch {
 public:
  // What one round of scans found.
  struct Found {
    std::vector<FileHolder> holders;        // of the game's files
    std::vector<ReplacedHolding> replaced;  // of files a save replaced
  };
  using Scan = std::function<Found()>;
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // `scan` runs on the watch's thread only.
  explicit HolderWatch(Scan scan, Clock clock = std::chrono::steady_clock::now);
  // Waits for a scan under way to end.
  ~HolderWatch();
  HolderWatch(const HolderWatch&) = delete;
  HolderWatch& operator=(const HolderWatch&) = delete;

  // What the last scan found. The first call waits for the first scan;
  // later ones never wait, and with `mayScan` start the next scan when none
  // runs and the last one started a second ago or more.
  Found Latest(bool mayScan);
  // Waits until no scan runs or is about to.
  void Settle();

 private:
  void Run();
  void StartScan();  // with the lock held

  Scan scan_;
  Clock clock_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool due_ = false;  // a scan is asked for or under way, until it ends
  bool stop_ = false;
  bool haveResult_ = false;
  bool started_ = false;
  std::chrono::steady_clock::time_point lastStart_{};
  Found latest_;
  std::thread thread_;  // last: starts once the rest is ready
};

}  // namespace velk
