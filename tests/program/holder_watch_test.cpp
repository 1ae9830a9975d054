// The main menu's watch of who holds the game's files: the scan runs on its
// own thread, at most once a second, never while keys wait, and the menu
// never waits for it but the first time.
#include "program/holder_watch.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <stdexcept>

namespace velk {
namespace {

using std::chrono::milliseconds;

// A scan the test steers: what it finds, whether it throws, and a gate it
// waits at while closed.
struct SteeredScan {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<FileHolder> found;
  bool fails = false;
  bool open = true;
  bool atGate = false;
  int runs = 0;

  HolderWatch::Found Run() {
    std::unique_lock lock(mutex);
    ++runs;
    atGate = true;
    changed.notify_all();
    changed.wait(lock, [this] { return open; });
    atGate = false;
    if (fails) throw std::runtime_error("scan failed");
    return {found, {}};
  }
  void Set(std::vector<FileHolder> holders) {
    std::lock_guard lock(mutex);
    found = std::move(holders);
  }
  void Gate(bool isOpen) {
    std::lock_guard lock(mutex);
    open = isOpen;
    changed.notify_all();
  }
  void AwaitAtGate() {
    std::unique_lock lock(mutex);
    changed.wait(lock, [this] { return atGate; });
  }
  int Runs() {
    std::lock_guard lock(mutex);
    return runs;
  }
};

struct WatchRig {
  SteeredScan scan;
  std::chrono::steady_clock::time_point now{};
  HolderWatch watch{[this] { return scan.Run(); }, [this] { return now; }};
};

const FileHolder Node{4711, "dosbox", "player.dat"};

TEST(HolderWatch, AHolderAppearingBetweenScansShowsAfterTheNextOne) {
  WatchRig rig;
  EXPECT_TRUE(rig.watch.Latest(true).holders.empty());  // the first scan, waited for
  EXPECT_EQ(rig.scan.Runs(), 1);
  rig.scan.Set({Node});
  // Within the second no scan starts; after it, none while keys wait.
  rig.now += milliseconds(999);
  EXPECT_TRUE(rig.watch.Latest(true).holders.empty());
  rig.now += milliseconds(1);
  EXPECT_TRUE(rig.watch.Latest(false).holders.empty());
  rig.watch.Settle();
  EXPECT_EQ(rig.scan.Runs(), 1);
  // Then one starts, and what it finds shows once it has ended.
  EXPECT_TRUE(rig.watch.Latest(true).holders.empty());
  rig.watch.Settle();
  EXPECT_EQ(rig.scan.Runs(), 2);
  EXPECT_EQ(rig.watch.Latest(true).holders.size(), 1u);
  EXPECT_EQ(rig.scan.Runs(), 2);
}

TEST(HolderWatch, TheMenuNeverWaitsForAScanUnderWay) {
  WatchRig rig;
  rig.watch.Latest(true);
  rig.scan.Set({Node});
  rig.scan.Gate(false);
  rig.now += std::chrono::seconds(1);
  rig.watch.Latest(true);
  rig.scan.AwaitAtGate();
  // The scan is stuck: every look gives the last result at once, and no
  // second scan is started beside it.
  for (int i = 0; i < 3; ++i) {
    rig.now += std::chrono::seconds(1);
    EXPECT_TRUE(rig.watch.Latest(true).holders.empty());
  }
  rig.scan.Gate(true);
  rig.watch.Settle();
  EXPECT_EQ(rig.scan.Runs(), 2);
  EXPECT_EQ(rig.watch.Latest(false).holders.size(), 1u);
}

TEST(HolderWatch, AFailedScanKeepsTheOneBefore) {
  WatchRig rig;
  rig.scan.Set({Node});
  EXPECT_EQ(rig.watch.Latest(true).holders.size(), 1u);
  {
    std::lock_guard lock(rig.scan.mutex);
    rig.scan.fails = true;
  }
  rig.now += std::chrono::seconds(1);
  rig.watch.Latest(true);
  rig.watch.Settle();
  EXPECT_EQ(rig.scan.Runs(), 2);
  EXPECT_EQ(rig.watch.Latest(true).holders.size(), 1u);
}

}  // namespace
}  // namespace velk
