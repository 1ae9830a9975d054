// Costs of reaching players among a full roster of 908 and of the commands
// on it: a list screen drawn, a search that finds nothing (the longest),
// the export and the import's reading.
#include <benchmark/benchmark.h>

#include "commands/commands.h"
#include "commands/player_csv.h"
#include "commands/player_json.h"
#include "roster/player_list.h"
#include "roster/player_navigation.h"
#include "support/test_support.h"

namespace velk::test {
namespace {

// 908 players with names of 20 code page 437 bytes.
void FillRoster(PlayerRoster& r) {
  // Players and fields are both filled from 1 up to and including their limits; index 0 is left
  // alone.
  r.Reset(MaxPlayers);
  for (int p = 1; p <= MaxPlayers; ++p) {
    for (int f = 1; f <= PlayerTextFields; ++f)
      r.playerText[p][f] = "Na\x82me \xC4 " + std::to_string(p * 7 + f) + " of the Bog";
    // Player 2, field 3 gets 2003, so values differ between players as well as fields.
    for (int f = 1; f <= PlayerStatFields; ++f) r.playerStats[p][f] = p * 1000 + f;
  }
}

void BM_PlayerListScreen(benchmark::State& state) {
  Harness h;
  FillRoster(h.program.roster);
  int chosen = 1;
  for (auto _ : state) {
    // The last argument stays 1 until chosen passes 18, then trails it by 17: chosen 20 gives 3.
    DrawPlayerList(h.program, chosen, std::max(1, chosen - 17));
    // Steps through 1 to MaxPlayers and wraps to 1, since MaxPlayers % MaxPlayers is 0, so the
    // time averages over the whole list.
    chosen = chosen % MaxPlayers + 1;
  }
}
BENCHMARK(BM_PlayerListScreen)->Unit(benchmark::kMicrosecond);

void BM_FindWithoutMatch(benchmark::State& state) {
  PlayerRoster r;
  FillRoster(r);
  // Every filled text ends in "of the Bog" and none contains "nobody".
  for (auto _ : state) benchmark::DoNotOptimize(FindPlayer(r, 1, "nobody"));
}
BENCHMARK(BM_FindWithoutMatch)->Unit(benchmark::kMicrosecond);

void BM_ExportJson(benchmark::State& state) {
  PlayerRoster r;
  FillRoster(r);
  // Each iteration builds the complete export text again from the unchanged roster.
  for (auto _ : state) benchmark::DoNotOptimize(PlayersToJson(r));
}
BENCHMARK(BM_ExportJson)->Unit(benchmark::kMillisecond);

void BM_ExportCsv(benchmark::State& state) {
  PlayerRoster r;
  FillRoster(r);
  for (auto _ : state) benchmark::DoNotOptimize(PlayersToCsv(r));
}
BENCHMARK(BM_ExportCsv)->Unit(benchmark::kMillisecond);

void BM_ImportReadJson(benchmark::State& state) {
  PlayerRoster r;
  FillRoster(r);
  // Exported once outside the loop, so only the reading is timed, on input in the exporter's own
  // format.
  const std::string text = PlayersToJson(r);
  for (auto _ : state) {
    // A fresh object for each pass keeps one reading's problems from carrying over into the next.
    ImportProblems problems;
    benchmark::DoNotOptimize(PlayersFromJson(std::string_view(text), problems));
  }
}
BENCHMARK(BM_ImportReadJson)->Unit(benchmark::kMillisecond);

void BM_ImportReadCsv(benchmark::State& state) {
  PlayerRoster r;
  FillRoster(r);
  // As with JSON, the text is prepared before timing and the same bytes are read in every
  // iteration.
  const std::string text = PlayersToCsv(r);
  for (auto _ : state) {
    ImportProblems problems;
    benchmark::DoNotOptimize(PlayersFromCsv(std::string_view(text), problems));
  }
}
BENCHMARK(BM_ImportReadCsv)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velk::test
