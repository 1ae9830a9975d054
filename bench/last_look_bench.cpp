// The moment left between a save's last look at the file it replaces and
// its rename over it: a write a node makes in it lands in the old file.
// Timed from the start of the last read before each rename to the start of
// the rename, for a roster of 908 players and for a small one.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

#include "recordfile/syscalls.h"
#include "roster/player_file.h"
#include "save/save.h"
#include "support/test_support.h"

namespace velk::test {
namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point lastRead;
bool firstRename = false;  // the save's first rename is player.dat's; the change log's comes later
std::vector<double> gaps;  // microseconds, one for each save

void Observe(sys::Call call, int) {
  const Clock::time_point now = Clock::now();
  if (call == sys::Call::Read) lastRead = now;
  if (call != sys::Call::Rename || !std::exchange(firstRename, false)) return;
  gaps.push_back(std::chrono::duration<double, std::micro>(now - lastRead).count());
}

void BM_LastLookToRename(benchmark::State& state) {
  Harness h;
  PlayerRoster& r = h.program.roster;
  const int players = static_cast<int>(state.range(0));
  r.Reset(players);
  for (int p = 1; p <= players; ++p) {
    for (int f = 1; f <= PlayerTextFields; ++f) r.playerText[p][f] = "Name " + std::to_string(p * 7 + f);
    for (int f = 1; f <= PlayerStatFields; ++f) r.playerStats[p][f] = p * 1000 + f;
  }
  SaveRoster(h.program);
  h.program.flags.playersDirty = true;
  // No node holds the files: each replaced one is let go after its save.
  h.program.platform.holders = [](const std::vector<WatchedFile>&) { return std::vector<FileHolder>{}; };
  gaps.clear();
  sys::ObserveCalls(Observe);
  int value = 0;
  for (auto _ : state) {
    r.playerStats[1][Experience] = ++value;
    firstRename = true;
    SaveAll(h.program);
  }
  sys::ObserveCalls(nullptr);
  std::sort(gaps.begin(), gaps.end());
  state.counters["gap_median_us"] = gaps.empty() ? 0 : gaps[gaps.size() / 2];
  state.counters["gap_max_us"] = gaps.empty() ? 0 : gaps.back();
}
BENCHMARK(BM_LastLookToRename)->Arg(2)->Arg(MaxPlayers)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velk::test
