// LoadMonsterFile on arbitrary bytes as monster.dat. A file it refuses stops
// with error 62 only. A file it reads is saved, loaded and saved again: the
// second load must list the same monsters as the first and the second save
// must give the same bytes as the first, with no temporary file left behind.
#include "fuzz_support.h"
#include "monsters/monster_file.h"

using namespace velk;
using namespace velk::fuzz;

namespace {

// Levels compare by what a save writes: the listed monsters. (Their numbers
// are written with 7 digits, so the first save may round them; the second
// save giving the same bytes shows that they stay as rounded.)
std::string FirstDifference(const MonsterTable& a, const MonsterTable& b) {
  for (int level = 1; level <= MonsterLevelCount; ++level) {
    const MonsterLevel& x = a.levels[level];
    const MonsterLevel& y = b.levels[level];
    const std::string where = "level " + std::to_string(level);
    if (ListedMonsters(x) != ListedMonsters(y))
      return where + " lists " + std::to_string(ListedMonsters(x)) + " then " + std::to_string(ListedMonsters(y)) +
             " monsters (count " + std::to_string(x.count) + " then " + std::to_string(y.count) + ")";
    for (int m = 1; m <= ListedMonsters(x); ++m) {
      const Monster& p = x.monsters[static_cast<size_t>(m)];
      const Monster& q = y.monsters[static_cast<size_t>(m)];
      for (int t = 1; t <= 3; ++t)
        if (p.text[static_cast<size_t>(t)] != q.text[static_cast<size_t>(t)])
          return where + " monster " + std::to_string(m) + " text " + std::to_string(t);
    }
  }
  return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path& dir = ScratchDir();
  const fs::path file = dir / "monster.dat";
  const std::string input(reinterpret_cast<const char*>(data), size);
  WriteFile(file, input);

  Session first(dir);
  try {
    LoadMonsterFile(first.program);
  } catch (const FatalError& e) {
    CheckErrorNumber(e, {InputPastEnd});
    Check(ReadFile(file) == input, "a refused monster.dat was changed");
    return 0;
  }
  try {
    SaveMonsterFile(first.program);
  } catch (const FatalError& e) {
    Finding("a loaded monster table does not save: error " + std::to_string(e.number));
  }
  const std::string written = ReadFile(file);
  Check(DirNames(dir) == std::vector<std::string>{"monster.dat"}, "left behind: " + Joined(DirNames(dir)));

  Session second(dir);
  try {
    LoadMonsterFile(second.program);
  } catch (const FatalError& e) {
    Finding("the saved monster.dat does not load: error " + std::to_string(e.number));
  }
  const std::string difference = FirstDifference(first.program.monsters, second.program.monsters);
  Check(difference.empty(), "the saved monster.dat loads differently: " + difference);
  try {
    SaveMonsterFile(second.program);
  } catch (const FatalError& e) {
    Finding("the reloaded monster table does not save: error " + std::to_string(e.number));
  }
  Check(ReadFile(file) == written, "saving the loaded monsters again gives other bytes");
  return 0;
}
