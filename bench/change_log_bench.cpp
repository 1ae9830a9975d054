// The change log's share of a one-field save of 908 players: the two
// versions of player.dat read and compared, the records made.
#include <benchmark/benchmark.h>

#include "changelog/file_changes.h"
#include "roster/player_file.h"
#include "support/test_support.h"

namespace velk::test {
namespace {

std::string RosterBytes(Harness& h) {
  SaveRoster(h.program);
  return ReadBytes(h.File("player.dat"));
}

void BM_ChangeLogOneFieldOf908(benchmark::State& state) {
  Harness h;
  PlayerRoster& r = h.program.roster;
  r.Reset(MaxPlayers);
  for (int p = 1; p <= MaxPlayers; ++p) {
    r.playerText[p] = {"", "Real Name " + std::to_string(p), "Alias " + std::to_string(p), "Weapon", "Armour"};
    for (int f = 1; f <= PlayerStatFields; ++f) r.playerStats[p][f] = p * 1000 + f;
  }
  const std::string before = RosterBytes(h);
  r.playerStats[MaxPlayers / 2][StatusFlags] ^= InInn;
  const std::string after = RosterBytes(h);
  for (auto _ : state) {
    const std::vector<Change> changes =
        ChangesBetween("save", "player.dat", StateOfBytes("player.dat", before), StateOfBytes("player.dat", after));
    if (changes.size() != 1) state.SkipWithError("not one record");
    benchmark::DoNotOptimize(changes);
  }
}
BENCHMARK(BM_ChangeLogOneFieldOf908)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velk::test
