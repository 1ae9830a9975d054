#pragma once
// Monster files for the tests, in the form the game writes.
#include <array>
#include <string>

namespace velk::test {

// The eight lines of one monster in normal form, named `name`; the other
// fields are derived from it so that a shifted field shows up.
inline std::string MonsterLines(const std::string& name, int seed) {
  std::string s = std::to_string(seed);
  return name + "\r\n " + s + "1 \r\n" + name + " weapon\r\n " + s + "2 \r\n " + s + "3 \r\n" + name + " says hi\r\n " +
         s + "4 \r\n-" + s + "5 \r\n";
}

inline std::string FixtureName(int level, int m) {
  return "L" + std::to_string(level) + " Monster " + std::to_string(m);
}

// A normal file with the given counts for levels 1 to 10; monster m of level
// L is named "L<L> Monster <m>".
inline std::string NormalMonsterFile(const std::array<int, 10>& counts) {
  std::string file;
  for (int level = 1; level <= 10; ++level) {
    file += " " + std::to_string(counts[level - 1]) + " \r\n";
    for (int m = 1; m <= counts[level - 1]; ++m) file += MonsterLines(FixtureName(level, m), level * 100 + m);
  }
  return file;
}

}  // namespace velk::test
