// Costs of the record files: number forms, readers, and the whole data files
// compared with a plain buffered copy of the same bytes.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>

#include "backup/backup_run.h"
#include "base/number_text.h"
#include "monsters/monster_file.h"
#include "recordfile/record_reader.h"
#include "roster/player_file.h"
#include "support/test_support.h"

namespace velk::test {
namespace {

void BM_NumberText7(benchmark::State& state) {
  float values[] = {15.0f, -1.0f, 19200.0f, 0.05f, 12345678.0f, 2.9f};
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(NumberText(values[i++ % 6], SingleDigits));
}
BENCHMARK(BM_NumberText7);

void BM_NumberText15(benchmark::State& state) {
  double values[] = {2147483647.0, -5.0, 10000000.0, 0.0};
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(NumberText(values[i++ % 4], StatDigits));
}
BENCHMARK(BM_NumberText15);

void BM_TextToNumber(benchmark::State& state) {
  const char* texts[] = {" 19200 ", "-1", "2.9", "1.677722E+7", "&H1F", "abc"};
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(TextToNumber(texts[i++ % 6]));
}
BENCHMARK(BM_TextToNumber);

// A file of many number lines, then of many text lines.
struct LinesFile {
  TempDir dir;
  LinesFile(bool numbers, int count) {
    std::string bytes;
    for (int i = 0; i < count; ++i)
      bytes += numbers ? NumberText(i * 37, StatDigits) + "\r\n" : "A line of text, with a comma\r\n";
    WriteBytes(dir.path() / "lines.dat", bytes);
  }
};

void BM_ReadNumberField(benchmark::State& state) {
  LinesFile file(true, 100000);
  for (auto _ : state) {
    RecordReader in(file.dir.path(), "lines.dat");
    double sum = 0;
    while (!in.AtEndOfFile()) sum += in.ReadNumberField();
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_ReadNumberField)->Unit(benchmark::kMillisecond);

void BM_ReadLineField(benchmark::State& state) {
  LinesFile file(false, 100000);
  for (auto _ : state) {
    RecordReader in(file.dir.path(), "lines.dat");
    size_t total = 0;
    while (!in.AtEndOfFile()) total += in.ReadLineField().size();
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_ReadLineField)->Unit(benchmark::kMillisecond);

// A full roster of 908 players.
std::string FullRoster() {
  std::string bytes = " 908 \r\n";
  for (int p = 1; p <= 908; ++p) {
    bytes += CrLf({"Real Name " + std::to_string(p), "Alias " + std::to_string(p), "Weapon", "Armour"});
    for (int f = 1; f <= 17; ++f) bytes += NumberText(p * 1000 + f, StatDigits) + "\r\n";
  }
  return bytes;
}

// Ten full levels of twenty monsters.
std::string FullMonsters() {
  std::string bytes;
  for (int l = 1; l <= 10; ++l) {
    bytes += " 20 \r\n";
    for (int m = 1; m <= 20; ++m) {
      bytes += CrLf({"Monster " + std::to_string(m)}) + NumberText(l * m, SingleDigits) + "\r\n" + CrLf({"hits you"}) +
               NumberText(l, SingleDigits) + "\r\n" + NumberText(m, SingleDigits) + "\r\n" + CrLf({"You slay it."}) +
               NumberText(l * 25, SingleDigits) + "\r\n" + NumberText(2, SingleDigits) + "\r\n";
    }
  }
  return bytes;
}

void BM_RosterLoad(benchmark::State& state) {
  Harness h;
  WriteBytes(h.File("player.dat"), FullRoster());
  for (auto _ : state) LoadRoster(h.program);
}
BENCHMARK(BM_RosterLoad)->Unit(benchmark::kMillisecond);

void BM_RosterSave(benchmark::State& state) {
  Harness h;
  WriteBytes(h.File("player.dat"), FullRoster());
  LoadRoster(h.program);
  for (auto _ : state) SaveRoster(h.program);
}
BENCHMARK(BM_RosterSave)->Unit(benchmark::kMillisecond);

// Keeping a 908-player roster in a run before a save replaces it: the
// copy, the manifest and the syncs, into a fresh run folder each time.
void BM_KeepRoster(benchmark::State& state) {
  Harness h;
  WriteBytes(h.File("player.dat"), FullRoster());
  int run = 0;
  for (auto _ : state) {
    const std::string stamp = "20270104-" + std::to_string(100000 + run++);
    BackupRun(stamp).Keep(h.base, "player.dat");
  }
}
BENCHMARK(BM_KeepRoster)->Unit(benchmark::kMillisecond);

void BM_MonsterLoad(benchmark::State& state) {
  Harness h;
  WriteBytes(h.File("monster.dat"), FullMonsters());
  for (auto _ : state) LoadMonsterFile(h.program);
}
BENCHMARK(BM_MonsterLoad)->Unit(benchmark::kMillisecond);

void BM_MonsterSave(benchmark::State& state) {
  Harness h;
  WriteBytes(h.File("monster.dat"), FullMonsters());
  LoadMonsterFile(h.program);
  for (auto _ : state) SaveMonsterFile(h.program);
}
BENCHMARK(BM_MonsterSave)->Unit(benchmark::kMillisecond);

// The yardstick: reading and writing the same bytes with a buffered stream
// (the write fsynced and renamed like a save, so the two compare fairly).
void PlainCopy(benchmark::State& state, const std::string& bytes) {
  TempDir dir;
  WriteBytes(dir.path() / "in.dat", bytes);
  for (auto _ : state) {
    std::ifstream in(dir.path() / "in.dat", std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    {
      std::ofstream out(dir.path() / "out.tmp", std::ios::binary);
      out << all.str();
    }
    FILE* f = fopen((dir.path() / "out.tmp").c_str(), "r+");
    fsync(fileno(f));
    fclose(f);
    fs::rename(dir.path() / "out.tmp", dir.path() / "out.dat");
  }
}
void BM_PlainCopyRoster(benchmark::State& state) { PlainCopy(state, FullRoster()); }
BENCHMARK(BM_PlainCopyRoster)->Unit(benchmark::kMillisecond);
void BM_PlainCopyMonsters(benchmark::State& state) { PlainCopy(state, FullMonsters()); }
BENCHMARK(BM_PlainCopyMonsters)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velk::test
