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

// A player deleted in the editor: the row it had in player.dat, and its
// alias, whose messages go once the deletion is saved.
struct PlayerDeletion {
  int fileRow = 0;
  std::string alias;
};

struct PlayerRoster {
  int playerCount = 0;
  std::vector<std::array<std::string, PlayerTextFields + 1>> playerText;
  std::vector<std::array<int32_t, PlayerStatFields + 1>> playerStats;
  int currentPlayer = 0;
  // The row each player had in player.dat as this run last read or wrote
  // it, and the players deleted since then: what a save needs to merge the
  // roster with a file another program changed meanwhile.
  std::vector<int> fileRow;
  std::vector<PlayerDeletion> deleted;

  // Empty tables with rows 0..count+1, each player its own file row.
  void Reset(int count) {
    playerCount = count;
    playerText.assign(count + 2, {});
    playerStats.assign(count + 2, {});
    fileRow.resize(count + 2);
    for (int row = 0; row < count + 2; ++row) fileRow[row] = row;
    deleted.clear();
  }
  // Adds player `row` of `from` after the last one; it has no file row.
  void AppendPlayer(const PlayerRoster& from, int row) {
    const int at = ++playerCount;
    playerText.resize(at + 2);
    playerStats.resize(at + 2);
    fileRow.resize(at + 2);
    playerText[at] = from.playerText[row];
    playerStats[at] = from.playerStats[row];
    fileRow[at] = 0;
    playerText[at + 1] = {};
    playerStats[at + 1] = {};
  }
  // Takes player `row` out: the last player moves into its row (onto
  // itself when it is the last), the count drops by one.
  void RemovePlayer(int row) {
    const int last = playerCount;
    for (int field = 1; field <= PlayerTextFields; ++field) playerText[row][field] = playerText[last][field];
    for (int field = 1; field <= PlayerStatFields; ++field) playerStats[row][field] = playerStats[last][field];
    fileRow[row] = fileRow[last];
    playerCount = last - 1;
  }
  bool IsDead(int player) const { return playerStats[player][Owies] >= playerStats[player][MaxOwies]; }
};

}  // namespace velk
