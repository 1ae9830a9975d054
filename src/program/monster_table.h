#pragma once
// The monster table: ten levels, each with its count and its monsters.
// Monster slots 0..20 always exist; a level whose count in the file is
// larger grows to hold them all.
#include <array>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

namespace velk {

constexpr int MonsterLevelCount = 10;
constexpr int MaxMonstersPerLevel = 20;
constexpr int MonsterName = 1;

struct Monster {
  std::array<std::string, 4> text;  // fields 1-3; 1 is MonsterName
  std::array<float, 6> number{};    // fields 1-5
};

struct MonsterLevel {
  float count = 0;  // as read, may hold a fraction or be negative
  std::vector<Monster> monsters = std::vector<Monster>(MaxMonstersPerLevel + 1);
};

// How many monsters the level lists: monsters 1 to the count, a fraction
// dropped, none for a count of 0 or less, never more than the level holds.
inline int ListedMonsters(const MonsterLevel& level) {
  if (!(level.count >= 1)) return 0;
  const double whole = std::floor(static_cast<double>(level.count));
  const size_t held = level.monsters.size() - 1;
  return whole >= static_cast<double>(held) ? static_cast<int>(held) : static_cast<int>(whole);
}

struct MonsterTable {
  std::array<MonsterLevel, MonsterLevelCount + 1> levels;  // 1..10 used
  // The monster editor's place: the monster shown and its level.
  int currentMonster = 0;
  int currentMonsterLevel = 0;
};

}  // namespace velk
