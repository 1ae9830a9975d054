#pragma once
// The player roster held in memory: rows 0..N+1, text fields 0..4 and
// statistics fields 0..17 (row 0, row N+1 and field 0 are never in the file).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace velk {

constexpr int MaxPlayers = 908;

enum PlayerText : int { RealName = 1, Alias = 2, WeaponName = 3, ArmourName = 4 };
constexpr int PlayerTextFields = 4;

enum PlayerStat : int {
  Experience = 2,
  BankPebbles = 5,
  MaxOwies = 6,
  Strength = 7,
  Defence = 8,
  ForestFights = 12,
  Owies = 13,
  StatusFlags = 15,
  PlayerFights = 17,
};
constexpr int PlayerStatFields = 17;

// Bits of StatusFlags.
constexpr int32_t InInn = 1 << 1;
constexpr int32_t HasThundex = 1 << 3;
constexpr int32_t BrowseHidden = 1 << 5;
constexpr int32_t PlayedToday = 1 << 6;

struct PlayerRoster {
  int playerCount = 0;
  std::vector<std::array<std::string, PlayerTextFields + 1>> playerText;
  std::vector<std::array<int32_t, PlayerStatFields + 1>> playerStats;
  int currentPlayer = 0;

  // Empty tables with rows 0..count+1.
  void Reset(int count) {
    playerCount = count;
    playerText.assign(count + 2, {});
    playerStats.assign(count + 2, {});
  }
  bool IsDead(int player) const {
    return playerStats[player][Owies] >= playerStats[player][MaxOwies];
  }
};

}  // namespace velk
