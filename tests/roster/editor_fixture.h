#pragma once
// The player editor's rig: players whose every field has a value of its own,
// and a run that ends with Q. The screens the editor showed before each key
// are in log.shown (the row being edited, the question of a command).
#include <string>
#include <vector>

#include "roster/player_editor.h"
#include "support/test_support.h"

namespace velk::test {

struct EditorHarness : Harness {
  EditorHarness() { program.settings.maintenanceDate = TestToday; }

  // Players 1..n with the given aliases; every field gets a value of its own
  // so that moved rows can be recognised.
  void SetPlayers(const std::vector<std::string>& aliases) {
    PlayerRoster& r = program.roster;
    r.Reset(static_cast<int>(aliases.size()));
    for (int p = 1; p <= r.playerCount; ++p) {
      r.playerText[p][RealName] = "Real " + std::to_string(p);
      r.playerText[p][Alias] = aliases[p - 1];
      r.playerText[p][WeaponName] = "Weapon " + std::to_string(p);
      r.playerText[p][ArmourName] = "Armour " + std::to_string(p);
      for (int f = 1; f <= PlayerStatFields; ++f) r.playerStats[p][f] = p * 100 + f;
      r.playerStats[p][MaxOwies] = 100;
      r.playerStats[p][Owies] = 10;
      r.playerStats[p][StatusFlags] = 0;
      r.playerStats[p][PlayerFights] = 2;
    }
    r.currentPlayer = 1;
  }

  auto& Stats(int p) { return program.roster.playerStats[p]; }
  auto& Text(int p) { return program.roster.playerText[p]; }

  // Runs the editor on the keys typed so far plus a final Q.
  void Run() {
    keys.Type("q");
    RunPlayerEditor(program);
    EXPECT_EQ(keys.Remaining(), 0u) << "keys left over: the editor ended early";
  }
};

}  // namespace velk::test
