// import players FILE --base BASE: only what changed from BASE to FILE is
// written over what the game made of player.dat meanwhile.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>

#include "command_fixture.h"

namespace velk::test {
namespace {

using Json = nlohmann::ordered_json;

// Ann, Bob and Cid exported to base.json; the game then goes on.
struct BaseImportHarness : CommandHarness {
  // Leaves player.dat and base.json with the same three players. A number is 100 times the player
  // plus the field, so a value tells where it came from: Ann's Experience is 102, her Strength
  // 107, Bob's Experience 202.
  BaseImportHarness() {
    PlayerRoster& r = program.roster;
    r.Reset(3);
    const char* names[] = {"", "Ann", "Bob", "Cid"};
    for (int p = 1; p <= 3; ++p) {
      r.playerText[p] = {"", std::string(names[p]) + " Real", names[p], "Stick", "Rags"};
      for (int f = 1; f <= PlayerStatFields; ++f) r.playerStats[p][f] = p * 100 + f;
    }
    SaveRoster(program);
    // EXPECT rather than ASSERT, because a fatal assertion returns from the function and cannot be
    // used in a constructor.
    EXPECT_EQ(Export(ExportedData::Players, DataFormat::Json), 0);
    WriteBytes(File("base.json"), out.str());
  }
  static Json Base(const Harness& h) { return Json::parse(ReadBytes(h.File("base.json"))); }

  // The game changes player.dat through the same writer.
  void Game(const std::function<void(PlayerRoster&)>& change) {
    // A separate harness on the same directory loads the file as it is now, so calls to Game build
    // on each other and the roster in this harness is left alone.
    Harness game(base);
    LoadRoster(game.program);
    change(game.program.roster);
    SaveRoster(game.program);
  }
  // Hides the Import of CommandHarness and always passes base.json as the base. The streams are
  // cleared first so that a test can compare them whole.
  int Import(const Json& file, Settle settle = Settle::Ask) {
    WriteBytes(File("file.json"), file.dump(2));
    out.str("");
    err.str("");
    ImportChoices choices;
    choices.base = File("base.json");
    choices.settle = settle;
    return ImportPlayersCommand(base, File("file.json"), DataFormat::Json, platform, in, out, err, choices);
  }
  // Loads through a fresh harness, so a test sees what is on disk and not what a program still
  // holds in memory.
  PlayerRoster Disk() {
    Harness reader(base);
    LoadRoster(reader.program);
    return reader.program.roster;
  }
  std::vector<std::string> Names() {
    const PlayerRoster r = Disk();
    std::vector<std::string> names;
    for (int p = 1; p <= r.playerCount; ++p) names.push_back(r.playerText[p][RealName]);
    return names;
  }
};

// The import compares the file with the base, not with player.dat. The file still has Ann's
// Strength at 107 and Bob's Experience at 202, both equal to the base, so the game's 77 and 9
// stay. Ann's Experience went from 102 to 500 and is the one value written.
TEST(ImportWithBase, WritesOnlyWhatChangedFromBaseToFile) {
  BaseImportHarness h;
  Json file = BaseImportHarness::Base(h);
  file[0]["Experience"] = 500;
  h.Game([](PlayerRoster& r) {
    r.playerStats[1][Strength] = 77;
    r.playerStats[2][Experience] = 9;
  });
  EXPECT_EQ(h.Import(file), 0) << h.err.str();
  const PlayerRoster disk = h.Disk();
  EXPECT_EQ(disk.playerStats[1][Experience], 500);
  EXPECT_EQ(disk.playerStats[1][Strength], 77) << "the game's change stays";
  EXPECT_EQ(disk.playerStats[2][Experience], 9);
  EXPECT_EQ(h.err.str(), "velkedit import: from " + h.File("base.json").string() + " to " +
                             h.File("file.json").string() +
                             ": 1 value changed, 0 players added, 0 deleted; the rest stays as player.dat holds it\n");
  EXPECT_EQ(h.out.str(), "velkedit import: 3 players written to player.dat\n");
}

TEST(ImportWithBase, PlayersAddedDeletedAndRenamed) {
  BaseImportHarness h;
  Json file = BaseImportHarness::Base(h);
  // Copied from Ann before the array is edited. The order below matters too: index 2 is Cid until
  // the erase, and index 1 is Bob throughout.
  Json dee = file[0];
  dee["RealName"] = "Dee Real";
  dee["Alias"] = "Dee";
  file.erase(2);                   // Cid deleted
  file.push_back(dee);             // Dee added
  file[1]["RealName"] = "Robert";  // Bob's real name changed, his alias not
  h.Game([](PlayerRoster& r) {
    PlayerRoster eve;
    eve.Reset(1);
    eve.playerText[1] = {"", "Eve Real", "Eve", "", ""};
    r.AppendPlayer(eve, 1);
    r.playerStats[2][Experience] = 9;
  });
  EXPECT_EQ(h.Import(file), 0) << h.err.str();
  // Dee is added after the game's Eve; Cid's row goes to the last player.
  EXPECT_EQ(h.Names(), (std::vector<std::string>{"Ann Real", "Robert", "Dee Real", "Eve Real"}));
  // Bob is still recognised after his real name changed, so the rename counts as one changed value
  // and not as a deletion and an addition.
  EXPECT_EQ(h.Disk().playerStats[2][Experience], 9) << "the renamed player is the game's Bob";
  EXPECT_EQ(h.Disk().playerText[3][Alias], "Dee");
  EXPECT_NE(h.err.str().find(": 1 value changed, 1 player added, 1 deleted;"), std::string::npos) << h.err.str();
}

// Ann's Experience goes from 102 to 500 in the file and to 600 in the game. Ask refuses and leaves
// 600 on disk, Theirs keeps 600 and succeeds, Ours writes 500.
TEST(ImportWithBase, AValueBothChangedIsAConflictUnlessSettled) {
  struct Case {
    Settle settle;
    int status;
    int32_t experience;  // Ann's, on disk after the import
  };
  for (const Case& c : {Case{Settle::Ask, 1, 600}, Case{Settle::Theirs, 0, 600}, Case{Settle::Ours, 0, 500}}) {
    SCOPED_TRACE(static_cast<int>(c.settle));
    BaseImportHarness h;
    Json file = BaseImportHarness::Base(h);
    file[0]["Experience"] = 500;
    // Strength goes from 107 to 1 on both sides. The two agree, so the refusal below counts one
    // conflict, not two.
    file[0]["Strength"] = 1;
    h.Game([](PlayerRoster& r) {
      r.playerStats[1][Experience] = 600;
      r.playerStats[1][Strength] = 1;  // changed alike: no conflict
    });
    // Taken after the game's save, since a refusal has to leave the game's version in place and
    // not the exported one.
    const std::string before = ReadBytes(h.File("player.dat"));
    EXPECT_EQ(h.Import(file, c.settle), c.status);
    EXPECT_EQ(h.Disk().playerStats[1][Experience], c.experience);
    EXPECT_EQ(h.Disk().playerStats[1][Strength], 1);
    if (c.status == 1) {
      EXPECT_EQ(ReadBytes(h.File("player.dat")), before);
      EXPECT_EQ(h.err.str(),
                "velkedit import: Ann Real, Experience: 500 in " + h.File("file.json").string() +
                    ", 600 in player.dat (changed by the game)\n"
                    "velkedit import: 1 value changed both in " +
                    h.File("file.json").string() +
                    " and by the game; nothing was written (--ours takes the file's, --theirs the game's)\n");
      EXPECT_EQ(h.out.str(), "");
    }
  }
}

// The imported file is an empty array, which against the good base would mean deleting all three
// players. The base is checked like an import file, and its error names base.json so that the user
// knows which of the two to look at.
TEST(ImportWithBase, ABadBaseChangesNothing) {
  BaseImportHarness h;
  const std::string before = ReadBytes(h.File("player.dat"));
  WriteBytes(h.File("base.json"), "[{\"RealName\": 1}]");
  EXPECT_EQ(h.Import(Json::array()), 1);
  EXPECT_NE(h.err.str().find(h.File("base.json").string() + ": player 1, RealName: is not a text"), std::string::npos)
      << h.err.str();
  EXPECT_EQ(ReadBytes(h.File("player.dat")), before);
}

// Without a base the import says what it does: the game's changes go.
TEST(ImportWithBase, WithoutItEveryFieldIsSetFromTheFile) {
  BaseImportHarness h;
  const Json file = BaseImportHarness::Base(h);
  h.Game([](PlayerRoster& r) { r.playerStats[1][Strength] = 77; });
  // The qualified name reaches the harness's plain Import, which passes no base; the one in this
  // struct would add it.
  EXPECT_EQ(h.CommandHarness::Import(file.dump(), DataFormat::Json), 0);
  EXPECT_EQ(h.err.str(),
            "velkedit import: without --base every field of every player is set from the file;"
            " what the game changed since the export is overwritten\n");
  // The file still holds the exported 107, and without a base that replaces the game's 77.
  EXPECT_EQ(h.Disk().playerStats[1][Strength], 107);
}

}  // namespace
}  // namespace velk::test
