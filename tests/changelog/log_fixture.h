#pragma once
// The change log tests' game: three players ("Ann Real" ...), two monster
// levels, fights, locked baud and messages, in the form the writers give;
// and the records of a log as short rows to compare in tables.
#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

#include "../monsters/monster_fixture.h"
#include "changelog/change_log.h"
#include "monsters/monster_file.h"
#include "roster/player_file.h"
#include "settings/fights_file.h"
#include "settings/locked_file.h"
#include "shell/startup.h"
#include "support/test_support.h"

namespace velk::test {

inline void MakeGame(const fs::path& dir) {
  WriteBytes(dir / "monster.dat", NormalMonsterFile({2, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
  WriteBytes(dir / "fights.dat", " 15 " + std::string(10, ' ') + "-1 \r\n");
  WriteBytes(dir / "locked.dat", CrLf({" 2400 ", " 0 "}));
  WriteBytes(dir / "messages.dat", CrLf({"Bob", "Ann", " 1 ", "hi Bob"}));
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

// The game changes its files meanwhile: through the writers, and with no
// log of its own.
inline void GameChanges(const fs::path& dir, const std::function<void(Program&)>& change) {
  Harness game(dir);
  Load(game.program);
  change(game.program);
  SaveRoster(game.program);
  SaveMonsterFile(game.program);
  WriteFightsFile(game.program);
  WriteLockedFile(game.program);
}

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

// The records of a log file as "action|file|who|alias|change|field|old|new";
// each must carry the tests' time and user.
inline std::vector<std::string> Records(const fs::path& log) {
  std::vector<std::string> rows;
  if (!fs::exists(log)) return rows;
  const std::string bytes = ReadBytes(log);
  for (size_t start = 0, end; start < bytes.size(); start = end + 1) {
    end = bytes.find('\n', start);
    const auto r = nlohmann::json::parse(bytes.substr(start, end - start));
    EXPECT_EQ(r["time"], TestNow);
    EXPECT_EQ(r["user"], "sysop");
    EXPECT_EQ(r["uid"], 1000);
    std::string row;
    for (const char* key : {"action", "file", "who", "alias", "change", "field", "old", "new"})
      row += (row.empty() ? "" : "|") + r[key].get<std::string>();
    rows.push_back(row);
  }
  return rows;
}

}  // namespace velk::test
