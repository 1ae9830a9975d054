// What each action writes to the change log, record by record: the save
// (with the merge's winners), the import, the reset and the restore; and
// that a log which cannot be written loses none of their changes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>

#include "backup/backup_run.h"
#include "base/fatal_error.h"
#include "commands/commands.h"
#include "commands/player_values.h"
#include "log_fixture.h"
#include "reset/complete_reset.h"
#include "save/save.h"

namespace velk::test {
namespace {

using Rows = std::vector<std::string>;

void Delete(Program& p, const char* name) {
  PlayerRoster& r = p.roster;
  const int row = RowOf(r, name);
  r.deleted.push_back({r.fileRow[row], r.playerText[row][Alias]});
  r.RemovePlayer(row);
}

std::string ScreenText(const Harness& h) {
  std::string text;
  for (const Screen& screen : h.log.shown)
    for (int r = 1; r <= ScreenRows; ++r) text += Trimmed(screen, r) + "\n";
  return text;
}

TEST(ChangeLogSave, OneRecordPerValueTheSaveChanged) {
  const struct {
    const char* what;
    std::function<void(Program&)> edit, game;
    std::string keys;  // answers to the merge's questions, then the key after its report
    Rows records;
  } cases[] = {
      {"values of every file, field by field",
       [](Program& p) {
         Text(p, "Ann Real", Alias) = "Annie";
         Stat(p, "Bob Real", Experience) = 7;
         Stat(p, "Cid Real", StatusFlags) |= InInn;
         p.monsters.levels[1].monsters[1].text[MonsterName] = "Ours";
         p.settings.forestFightsPerDay = 20;
       },
       nullptr,
       "",
       {"save|player.dat|Ann Real|Annie|changed|Player's alias|Ann|Annie",
        "save|player.dat|Bob Real|Bob|changed|Experience|202|7",
        "save|player.dat|Cid Real|Cid|changed|In the Inn|No|Yes",
        "save|monster.dat|Monster 1 of level 1||changed|Name|L1 Monster 1|Ours",
        "save|fights.dat|||changed|Forest fights per day|15|20"}},
      {"a player added and one deleted, each as such, and the deleted one's messages purged",
       [](Program& p) {
         Delete(p, "Bob Real");
         PlayerRoster& r = p.roster;
         r.AppendPlayer(r, 1);
         r.playerText[r.playerCount][RealName] = "Dee Real";
         r.playerText[r.playerCount][Alias] = "Dee";
       },
       nullptr,
       "",
       {"save|player.dat|Dee Real|Dee|added|||", "save|player.dat|Bob Real|Bob|deleted|||",
        "save|messages.dat|||changed|contents (4 lines taken out)|23 bytes|0 bytes"}},
      {"the game's own change to another player is not the sysop's",
       [](Program& p) { Stat(p, "Ann Real", Experience) = 7; },
       [](Program& p) { Stat(p, "Bob Real", Experience) = 8; },
       "x",
       {"save|player.dat|Ann Real|Ann|changed|Experience|102|7"}},
      {"both changed it, the sysop's value kept: it replaced the game's",
       [](Program& p) { Stat(p, "Ann Real", Experience) = 7; },
       [](Program& p) { Stat(p, "Ann Real", Experience) = 8; },
       "\rx",
       {"save|player.dat|Ann Real|Ann|changed|Experience|8|7"}},
      {"both changed it, the game's value taken: the sysop's is named",
       [](Program& p) { Stat(p, "Ann Real", Experience) = 7; },
       [](Program& p) { Stat(p, "Ann Real", Experience) = 8; },
       "nx",
       {"taken from disk|player.dat|Ann Real|Ann|changed|Experience|7|8"}},
      {"a setting taken from disk",
       [](Program& p) { p.settings.lockedBaud = 19200; },
       [](Program& p) { p.settings.lockedBaud = 9600; },
       "nx",
       {"taken from disk|locked.dat|||changed|Locked Baud|19200|9600"}},
      {"every file saved unchanged: nothing logged", [](Program&) {}, nullptr, "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Harness h;
    MakeGame(h.base);
    Load(h.program);
    c.edit(h.program);
    if (c.game) GameChanges(h.base, c.game);
    h.keys.Type(c.keys);
    SaveAll(h.program);
    EXPECT_EQ(h.keys.Remaining(), 0u);
    EXPECT_EQ(Records(h.File(ChangeLogName)), c.records);
    EXPECT_EQ(fs::exists(h.File(ChangeLogName)), !c.records.empty());
  }
}

TEST(ChangeLogSave, AppendsToTheRecordsBefore) {
  Harness h;
  MakeGame(h.base);
  Load(h.program);
  Stat(h.program, "Ann Real", Experience) = 7;
  SaveAll(h.program);
  Stat(h.program, "Ann Real", Experience) = 8;
  SaveAll(h.program);
  EXPECT_EQ(Records(h.File(ChangeLogName)), (Rows{"save|player.dat|Ann Real|Ann|changed|Experience|102|7",
                                                  "save|player.dat|Ann Real|Ann|changed|Experience|7|8"}));
}

// A file that cannot be written or deleted stops the action; what it did
// to the files before is logged all the same.
TEST(ChangeLogFailure, WhatWasDoneBeforeTheFailureIsLogged) {
  {
    Harness h;
    MakeGame(h.base);
    Load(h.program);
    Text(h.program, "Ann Real", Alias) = "Annie";
    h.program.monsters.levels[1].monsters[1].text[MonsterName] = "Ours";
    fs::permissions(h.File("monster.dat"), fs::perms::owner_read);
    EXPECT_THROW(SaveAll(h.program), FatalError);
    EXPECT_EQ(Records(h.File(ChangeLogName)),
              (Rows{"save|player.dat|Ann Real|Annie|changed|Player's alias|Ann|Annie"}));
  }
  {
    Harness h;
    MakeGame(h.base);
    fs::permissions(h.File("fights.dat"), fs::perms::owner_read);
    EXPECT_THROW(DeleteGameState(h.program, [](const char*, int, const char*) {}), FatalError);
    EXPECT_EQ(Records(h.File(ChangeLogName)).back(), "reset|player.dat|||deleted|||");
  }
}

PlayerRow RowOfPlayer(const Program& p, const char* name) {
  const int row = RowOf(p.roster, name);
  return {p.roster.playerText[row], p.roster.playerStats[row]};
}

TEST(ChangeLogImport, ChangedAddedAndDeletedPlayers) {
  Harness h;
  MakeGame(h.base);
  LoadRoster(h.program);
  PlayerRow ann = RowOfPlayer(h.program, "Ann Real"), eve = ann;
  ann.stats[BankPebbles] = 1000000;
  eve.text[RealName] = "Eve Real";
  eve.text[Alias] = "Eve";
  std::ostringstream out, err;
  ASSERT_EQ(SaveImportedPlayers(h.program, {ann, RowOfPlayer(h.program, "Cid Real"), eve}, out, err), 0);
  EXPECT_EQ(Records(h.File(ChangeLogName)),
            (Rows{"import|player.dat|Ann Real|Ann|changed|Pebbles in bank|105|1000000",
                  "import|player.dat|Eve Real|Eve|added|||", "import|player.dat|Bob Real|Bob|deleted|||"}));
}

// Ann Real (Ann), Ann Real (Nan) and Cid Real (Cid): two namesakes told
// apart by their aliases, and the player the deletion of either moves.
void MakeNamesakes(const fs::path& dir) {
  MakeGame(dir);
  Harness g(dir);
  LoadRoster(g.program);
  g.program.roster.playerText[2][RealName] = "Ann Real";
  g.program.roster.playerText[2][Alias] = "Nan";
  SaveRoster(g.program);
}

int RowOfAlias(const PlayerRoster& r, const std::string& alias) {
  for (int p = 1; p <= r.playerCount; ++p)
    if (r.playerText[p][Alias] == alias) return p;
  return 0;
}

TEST(ChangeLogPlayers, NamesakesAndNewNamesNameThePlayerTheyAreAbout) {
  const auto remove = [](Program& p, const char* alias) {
    const int row = RowOfAlias(p.roster, alias);
    p.roster.deleted.push_back({p.roster.fileRow[row], alias});
    p.roster.RemovePlayer(row);
  };
  // The message file's lines from "Ann" on read as a message to Ann.
  const std::string purged = "save|messages.dat|||changed|contents (3 lines taken out)|23 bytes|10 bytes";
  const struct {
    const char* what;
    std::function<void(Program&)> edit;
    Rows records;
  } cases[] = {
      {"the first namesake deleted",
       [&](Program& p) { remove(p, "Ann"); },
       {"save|player.dat|Ann Real|Ann|deleted|||", purged}},
      {"the second namesake deleted",
       [&](Program& p) { remove(p, "Nan"); },
       {"save|player.dat|Ann Real|Nan|deleted|||"}},
      {"both namesakes deleted",
       [&](Program& p) {
         remove(p, "Nan");
         remove(p, "Ann");
       },
       {"save|player.dat|Ann Real|Ann|deleted|||", "save|player.dat|Ann Real|Nan|deleted|||", purged}},
      {"the second namesake edited",
       [](Program& p) { p.roster.playerStats[RowOfAlias(p.roster, "Nan")][Experience] = 1; },
       {"save|player.dat|Ann Real|Nan|changed|Experience|202|1"}},
      {"a namesake deleted, the player moved into its row edited",
       [&](Program& p) {
         remove(p, "Ann");
         p.roster.playerStats[RowOfAlias(p.roster, "Cid")][Experience] = 1;
       },
       {"save|player.dat|Cid Real|Cid|changed|Experience|302|1", "save|player.dat|Ann Real|Ann|deleted|||", purged}},
      {"a real name changed: the same player",
       [](Program& p) { p.roster.playerText[RowOfAlias(p.roster, "Nan")][RealName] = "Nan Real"; },
       {"save|player.dat|Nan Real|Nan|changed|" + std::string(TextField(RealName).label) + "|Ann Real|Nan Real"}},
      {"a namesake renamed: the same player",
       [](Program& p) { p.roster.playerText[RowOfAlias(p.roster, "Ann")][Alias] = "Annie"; },
       {"save|player.dat|Ann Real|Annie|changed|Player's alias|Ann|Annie"}},
      {"real name and alias both new: another player",
       [](Program& p) {
         p.roster.playerText[1] = {"", "Eve Real", "Eve", "Stick", "Rags"};
       },
       {"save|player.dat|Eve Real|Eve|added|||", "save|player.dat|Ann Real|Ann|deleted|||"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Harness h;
    MakeNamesakes(h.base);
    LoadRoster(h.program);
    h.program.flags.playersDirty = true;
    c.edit(h.program);
    h.keys.Type("x");  // past the save's report, if any
    SaveAll(h.program);
    EXPECT_EQ(Records(h.File(ChangeLogName)), c.records);
  }
}

TEST(ChangeLogPlayers, AnImportWithABaseCountsAndLogsTheNamesakeItDrops) {
  Harness h;
  MakeNamesakes(h.base);
  std::ostringstream out, err;
  std::istringstream in;
  ASSERT_EQ(ExportCommand(h.base, ExportedData::Players, DataFormat::Json, out), 0);
  WriteBytes(h.File("base.json"), out.str());
  nlohmann::json file = nlohmann::json::parse(out.str());
  file.erase(file.begin());
  WriteBytes(h.File("file.json"), file.dump());
  ImportChoices choices;
  choices.base = h.File("base.json");
  ASSERT_EQ(
      ImportPlayersCommand(h.base, h.File("file.json"), DataFormat::Json, h.program.platform, in, out, err, choices), 0)
      << err.str();
  EXPECT_NE(err.str().find("0 values changed, 0 players added, 1 deleted"), std::string::npos) << err.str();
  EXPECT_EQ(Records(h.File(ChangeLogName)), Rows{"import|player.dat|Ann Real|Ann|deleted|||"});
}

TEST(ChangeLogReset, EveryPlayerAndFileDeleted) {
  Harness h;
  MakeGame(h.base);
  const std::string messages = std::to_string(fs::file_size(h.File("messages.dat"))) + " bytes";
  EXPECT_EQ(DeleteGameState(h.program, [](const char*, int, const char*) {}), std::nullopt);
  EXPECT_EQ(Records(h.File(ChangeLogName)),
            (Rows{"reset|player.dat|Ann Real|Ann|deleted|||", "reset|player.dat|Bob Real|Bob|deleted|||",
                  "reset|player.dat|Cid Real|Cid|deleted|||", "reset|player.dat|||deleted|||",
                  "reset|fights.dat|||deleted|||", "reset|messages.dat|||deleted||" + messages + "|",
                  "reset|player.dat|||added|||"}));
}

TEST(ChangeLogRestore, ValuesPutBackAndOtherFilesBySize) {
  Harness h;
  MakeGame(h.base);
  {
    // The run is finished (its editor gone) before it is restored.
    BackupRun kept("20261222-090000");
    kept.Keep(h.base, "player.dat");
    kept.Keep(h.base, "messages.dat");
  }
  LoadRoster(h.program);
  Stat(h.program, "Ann Real", Experience) = 7;
  SaveRoster(h.program);
  // Replaced, as the purge replaces it: the kept copy is a link to the old file.
  fs::remove(h.File("messages.dat"));
  WriteBytes(h.File("messages.dat"), "");
  std::istringstream in;
  std::ostringstream out, err;
  BackupRun keep("20261222-100000");
  ASSERT_EQ(RestoreBackupRun(h.base, "20261222-090000", true, in, out, err, keep, TestPlatform()), 0) << err.str();
  const std::string messages = std::to_string(fs::file_size(h.File("messages.dat"))) + " bytes";
  EXPECT_EQ(Records(h.File(ChangeLogName)), (Rows{"restore|messages.dat|||changed|contents|0 bytes|" + messages,
                                                  "restore|player.dat|Ann Real|Ann|changed|Experience|7|102"}));
}

// A log the editor cannot write: read-only, so no one, root included, may
// replace it.
struct UnwritableLogHarness : Harness {
  UnwritableLogHarness() {
    MakeGame(base);
    WriteBytes(File(ChangeLogName), "");
    fs::permissions(File(ChangeLogName), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  }
};

constexpr const char* Unwritten = "The change log velklog was not written (Error 75); the changes are saved.";

TEST(ChangeLogUnwritable, TheSaveIsMadeAndTheSysopTold) {
  UnwritableLogHarness h;
  Load(h.program);
  Text(h.program, "Ann Real", Alias) = "Annie";
  h.keys.Type("x");
  SaveAll(h.program);
  EXPECT_EQ(h.keys.Remaining(), 0u) << "the report waited for its key";
  EXPECT_NE(ScreenText(h).find(Unwritten), std::string::npos) << ScreenText(h);
  Harness after(h.base);
  LoadRoster(after.program);
  EXPECT_EQ(Text(after.program, "Ann Real", Alias), "Annie");
  EXPECT_EQ(ReadBytes(h.File(ChangeLogName)), "");
}

TEST(ChangeLogUnwritable, CommandsSayItAndSucceed) {
  {
    UnwritableLogHarness h;
    LoadRoster(h.program);
    std::ostringstream out, err;
    EXPECT_EQ(SaveImportedPlayers(h.program, {RowOfPlayer(h.program, "Ann Real")}, out, err), 0);
    EXPECT_EQ(err.str(), std::string("velkedit import: ") + Unwritten + "\n");
    Harness after(h.base);
    LoadRoster(after.program);
    EXPECT_EQ(after.program.roster.playerCount, 1);
  }
  {
    UnwritableLogHarness h;
    std::ostringstream out, err;
    EXPECT_EQ(ResetCommand(h.base, true, TestPlatform(), out, err), 0);
    EXPECT_EQ(err.str(), std::string("velkedit reset: ") + Unwritten + "\n");
    EXPECT_EQ(ReadBytes(h.File("player.dat")), " 0 \r\n");
  }
}

}  // namespace
}  // namespace velk::test
