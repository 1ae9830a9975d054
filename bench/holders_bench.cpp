// What looking for the processes holding the game's files open costs: the
// main menu does it at every drawing, a save before it writes. The scan
// reads every process's descriptors, so its cost grows with the machine's
// processes and their open files (given as counters).
#include <benchmark/benchmark.h>

#include "program/game_files.h"
#include "support/test_support.h"

namespace velk::test {
namespace {

void BM_ScanForTheGameFiles(benchmark::State& state) {
  TempDir dir;
  for (const char* name : GameDataFiles()) WriteBytes(dir.path() / name, "x");
  size_t holders = 0;
  for (auto _ : state) holders = HoldersOf(dir.path(), GameDataFiles(), ScanProcesses).size();
  benchmark::DoNotOptimize(holders);
  size_t processes = 0, descriptors = 0;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    if (entry.path().filename().string().find_first_not_of("0123456789") != std::string::npos) continue;
    ++processes;
    std::error_code ec;
    for (auto it = fs::directory_iterator(entry.path() / "fd", ec); !ec && it != fs::directory_iterator(); ++it)
      ++descriptors;
  }
  state.counters["processes"] = static_cast<double>(processes);
  state.counters["descriptors"] = static_cast<double>(descriptors);
}
BENCHMARK(BM_ScanForTheGameFiles)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velk::test
