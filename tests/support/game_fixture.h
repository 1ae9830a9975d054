#pragma once
// A small game shared by the tests of the save and of the change log: three
// players ("Ann Real", "Bob Real", "Cid Real"), two monster levels, fights,
// locked baud and messages, all in the form the writers give; the game's
// own changes meanwhile; and a player's values looked up by real name.
#include <functional>
#include <string>
#include <vector>

#include "monsters/monster_file.h"
#include "monsters/monster_fixture.h"
#include "roster/player_file.h"
#include "settings/fights_file.h"
#include "settings/locked_file.h"
#include "shell/startup.h"
#include "support/test_support.h"

namespace velk::test {

inline void MakeGame(const fs::path& dir,
                     std::initializer_list<std::string_view> messages = {"Bob", "Ann", " 1 ", "hi Bob"}) {
  WriteBytes(dir / "monster.dat", NormalMonsterFile({2, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
  WriteBytes(dir / "fights.dat", " 15 " + std::string(10, ' ') + "-1 \r\n");
  WriteBytes(dir / "locked.dat", CrLf({" 2400 ", " 0 "}));
  WriteBytes(dir / "messages.dat", CrLf(messages));
  Harness g(dir);
  PlayerRoster& r = g.program.roster;
  r.Reset(3);
  for (int p = 1; p <= 3; ++p) {
    const std::string alias = p == 1 ? "Ann" : p == 2 ? "Bob" : "Cid";
    r.playerText[p] = {"", alias + " Real", alias, "Stick", "Rags"};
    for (int f = 1; f <= PlayerStatFields; ++f) r.playerStats[p][f] = p * 100 + f;
    r.playerStats[p][StatusFlags] = 0;
  }
  SaveRoster(g.program);
}

// Every file loaded and every editor entered, as a run of the editor.
inline void Load(Program& p) {
  LoadSettings(p);
  LoadRoster(p);
  LoadMonsterFile(p);
  p.flags = {1, 1, 1, 1};
}

// The game changes its files meanwhile: through the writers, with neither a
// backup nor a log of its own.
inline void GameChanges(const fs::path& dir, const std::function<void(Program&)>& change) {
  Harness game(dir);
  Load(game.program);
  change(game.program);
  SaveRoster(game.program);
  SaveMonsterFile(game.program);
  WriteFightsFile(game.program);
  WriteLockedFile(game.program);
}

// The row of the player with that real name, or 0.
inline int RowOf(const PlayerRoster& r, const std::string& name) {
  for (int p = 1; p <= r.playerCount; ++p)
    if (r.playerText[p][RealName] == name) return p;
  return 0;
}
inline int32_t& Stat(Program& p, const char* name, int field) {
  return p.roster.playerStats[RowOf(p.roster, name)][field];
}
inline std::string& Text(Program& p, const char* name, int field) {
  return p.roster.playerText[RowOf(p.roster, name)][field];
}

}  // namespace velk::test
