#pragma once
// The monster table: ten levels, each with its count and its monsters.
// Monster slots 0..20 always exist; a level whose count in the file is
// larger grows to hold them all.
#include <array>
#include <string>
#include <vector>

namespace velk {

constexpr int MonsterLevelCount = 10;
constexpr int MaxMonstersPerLevel = 20;
constexpr int MonsterName = 1;

struct Monster {
  std::array<std::string, 4> text;   // fields 1-3; 1 is MonsterName
  std::array<float, 6> number{};     // fields 1-5
};

struct MonsterLevel {
  float count = 0;   // as read, may hold a fraction or be negative
  std::vector<Monster> monsters = std::vector<Monster>(MaxMonstersPerLevel + 1);
};

struct MonsterTable {
  std::array<MonsterLevel, MonsterLevelCount + 1> levels;   // 1..10 used
};

}  // namespace velk
