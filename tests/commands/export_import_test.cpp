#include <gtest/gtest.h>

#include "base/fatal_error.h"
#include "command_fixture.h"
#include "commands/command_program.h"
#include "commands/player_values.h"

namespace velk::test {
namespace {

TEST(ExportImport, FullRosterRoundTripsByteForByte) {
  for (DataFormat format : {DataFormat::Json, DataFormat::Csv}) {
    CommandHarness h;
    h.WriteRoster(MaxPlayers);
    const std::string before = ReadBytes(h.File("player.dat"));
    ASSERT_EQ(h.Export(ExportedData::Players, format), 0);
    const std::string exported = h.out.str();
    WriteBytes(h.File("player.dat"), " 0 \r\n");  // the import must bring it all back
    EXPECT_EQ(h.Import(exported, format), 0) << h.err.str();
    EXPECT_EQ(ReadBytes(h.File("player.dat")), before) << (format == DataFormat::Json ? "json" : "csv");
    EXPECT_EQ(h.out.str(), "velkedit import: 908 players written to player.dat\n");
  }
}

TEST(Export, PlayersAsJsonAndCsv) {
  CommandHarness h;
  PlayerRoster& r = h.program.roster;
  r.Reset(1);
  r.playerText[1] = {"", "Caf\x82 \"Bob\"", std::string("a\0b", 3), "\x01\xC4", ""};
  for (int f = 1; f <= PlayerStatFields; ++f) r.playerStats[1][f] = f * 10;
  r.playerStats[1][Owies] = -5;
  SaveRoster(h.program);
  ASSERT_EQ(h.Export(ExportedData::Players, DataFormat::Json), 0);
  EXPECT_EQ(h.out.str(),
            "[\n  {\n"
            "    \"RealName\": \"Caf\xC3\xA9 \\\"Bob\\\"\",\n"
            "    \"Alias\": \"a\\u0000b\",\n"
            "    \"WeaponName\": \"\xE2\x98\xBA\xE2\x94\x80\",\n"
            "    \"ArmourName\": \"\",\n"
            "    \"1\": 10,\n    \"Experience\": 20,\n    \"3\": 30,\n    \"4\": 40,\n"
            "    \"BankPebbles\": 50,\n    \"MaxOwies\": 60,\n    \"Strength\": 70,\n    \"Defence\": 80,\n"
            "    \"9\": 90,\n    \"10\": 100,\n    \"11\": 110,\n    \"ForestFights\": 120,\n    \"Owies\": -5,\n"
            "    \"14\": 140,\n    \"StatusFlags\": 150,\n    \"16\": 160,\n    \"PlayerFights\": 170\n"
            "  }\n]\n");
  ASSERT_EQ(h.Export(ExportedData::Players, DataFormat::Csv), 0);
  EXPECT_EQ(h.out.str(),
            "RealName,Alias,WeaponName,ArmourName,1,Experience,3,4,BankPebbles,MaxOwies,Strength,Defence,"
            "9,10,11,ForestFights,Owies,14,StatusFlags,16,PlayerFights\r\n"
            "\"Caf\xC3\xA9 \"\"Bob\"\"\",\"a" +
                std::string(1, '\0') +
                "b\",\"\xE2\x98\xBA\xE2\x94\x80\",\"\","
                "10,20,30,40,50,60,70,80,90,100,110,120,-5,140,150,160,170\r\n");
}

TEST(Export, WritesNothingAndNeedsThePlayerFile) {
  CommandHarness h;
  EXPECT_THROW(h.Export(ExportedData::Players, DataFormat::Json), FatalError);
  EXPECT_THROW(h.Export(ExportedData::Monsters, DataFormat::Csv), FatalError);
  // Settings without any file: the defaults, and still nothing is made.
  ASSERT_EQ(h.Export(ExportedData::Settings, DataFormat::Csv), 0);
  EXPECT_EQ(h.out.str(),
            "forestFightsPerDay,playerFightsPerDay,lockedBaud,fossilEnabled,maintenanceDate,"
            "compPlayName1,compPlayName2,compPlayName3\r\n15,-1,0,0,\"\",\"\",\"\",\"\"\r\n");
  EXPECT_TRUE(fs::is_empty(h.base));
}

TEST(Export, SettingsAndMonstersAsTheFilesHoldThem) {
  CommandHarness h;
  WriteBytes(h.File("fights.dat"), " 20           3 \r\n");
  WriteBytes(h.File("locked.dat"), " 19200 \r\n 1 \r\n");
  WriteBytes(h.File("time.dat"), "03-14-2025\r\n");
  WriteBytes(h.File("compplay.dat"), CrLf({"Bog Wight", "Marsh Hag", "Old \x84rl"}));
  ASSERT_EQ(h.Export(ExportedData::Settings, DataFormat::Json), 0);
  EXPECT_EQ(h.out.str(),
            "{\n  \"forestFightsPerDay\": 20,\n  \"playerFightsPerDay\": 3,\n  \"lockedBaud\": 19200,\n"
            "  \"fossilEnabled\": 1,\n  \"maintenanceDate\": \"03-14-2025\",\n"
            "  \"compPlayNames\": [\n    \"Bog Wight\",\n    \"Marsh Hag\",\n    \"Old \xC3\xA4rl\"\n  ]\n}\n");

  // Level 1: one monster with a fraction; level 2 a count of 2.5; the rest empty.
  std::string monsters = CrLf(
      {" 1 ", "Mire Rat", " .1 ", "bites", " 5 ", "-3 ", "You slay it.", " 1E+7 ", " 2 ", " 2.5 ", "A", " 1 ", "a",
       " 2 ", " 3 ",      "x",    " 4 ",   " 5 ", "B",   " 6 ",          "b",      " 7 ", " 8 ",   "y", " 9 ", " 10 "});
  for (int level = 3; level <= 10; ++level) monsters += " 0 \r\n";
  WriteBytes(h.File("monster.dat"), monsters);
  ASSERT_EQ(h.Export(ExportedData::Monsters, DataFormat::Csv), 0);
  EXPECT_EQ(h.out.str(),
            "Level,Monster,MonsterName,Number1,Text2,Number2,Number3,Text3,Number4,Number5\r\n"
            "1,1,\"Mire Rat\",0.1,\"bites\",5,-3,\"You slay it.\",10000000,2\r\n"
            "2,1,\"A\",1,\"a\",2,3,\"x\",4,5\r\n"
            "2,2,\"B\",6,\"b\",7,8,\"y\",9,10\r\n");
  ASSERT_EQ(h.Export(ExportedData::Monsters, DataFormat::Json), 0);
  const std::string json = h.out.str();
  EXPECT_NE(json.find("\"Level\": 2,\n    \"Count\": 2.5,"), std::string::npos) << json;
  EXPECT_NE(json.find("\"Level\": 10,\n    \"Count\": 0,\n    \"Monsters\": []"), std::string::npos) << json;
}

// One good player in JSON, with `change` applied to its text.
std::string JsonPlayer(const std::string& key, const std::string& value) {
  std::string object = "{";
  for (const PlayerField& column : PlayerFields()) {
    if (object.size() > 1) object += ", ";
    object += std::string("\"") + column.name + "\": ";
    object += key == column.name ? value : column.kind == FieldKind::Text ? std::string("\"x\"") : std::string("1");
  }
  return object + "}";
}

const std::string CsvHeader =
    "RealName,Alias,WeaponName,ArmourName,1,Experience,3,4,BankPebbles,MaxOwies,Strength,Defence,"
    "9,10,11,ForestFights,Owies,14,StatusFlags,16,PlayerFights\r\n";
const std::string CsvGood = "\"x\",\"x\",\"x\",\"x\",1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1\r\n";

TEST(Import, BadFilesChangeNothingAndSayWhere) {
  std::string tooMany = "[";
  for (int i = 0; i <= MaxPlayers; ++i) tooMany += (i ? "," : "") + JsonPlayer("", "");
  tooMany += "]";
  const struct {
    DataFormat format;
    std::string text;
    std::string problem;  // the first line of the complaint, after "velkedit import: FILE: "
  } cases[] = {
      {DataFormat::Json, "[" + JsonPlayer("Experience", "2.5") + "]", "player 1, Experience: is not a whole number"},
      {DataFormat::Json, "[" + JsonPlayer("", "") + "," + JsonPlayer("Owies", "2147483648") + "]",
       "player 2, Owies: does not fit 32 bits (-2147483648 to 2147483647)"},
      {DataFormat::Json, "[" + JsonPlayer("Owies", "-2147483649") + "]",
       "player 1, Owies: does not fit 32 bits (-2147483648 to 2147483647)"},
      {DataFormat::Json, "[" + JsonPlayer("1", "\"5\"") + "]", "player 1, 1: is not a number"},
      {DataFormat::Json, "[" + JsonPlayer("Alias", "7") + "]", "player 1, Alias: is not a text"},
      {DataFormat::Json, "[" + JsonPlayer("Alias", "null") + "]", "player 1, Alias: is not a text"},
      {DataFormat::Json, "[" + JsonPlayer("Alias", "\"\xE2\x82\xAC\"") + "]",
       "player 1, Alias: position 1: U+20AC \"\xE2\x82\xAC\" has no code page 437 form"},
      {DataFormat::Json, "[" + JsonPlayer("RealName", "\"a\xE2\x99\xAA\"") + "]",
       "player 1, RealName: holds \xE2\x99\xAA (byte 13, a line end), which cannot stand in a line"},
      {DataFormat::Json, "[" + JsonPlayer("RealName", "\"\xE2\x86\x92\"") + "]",
       "player 1, RealName: holds \xE2\x86\x92 (byte 26, Ctrl-Z), which would end the file"},
      {DataFormat::Json, "[" + JsonPlayer("RealName", "\"a\\nb\"") + "]",
       "player 1, RealName: position 2: U+000A has no code page 437 form"},
      {DataFormat::Json, "[" + JsonPlayer("", "").insert(1, "\"Experiense\": 5, ") + "]",
       "player 1: unknown key \"Experiense\""},
      {DataFormat::Json, "[" + JsonPlayer("", "").insert(1, "\"\\u001b[2J\": 5, ") + "]",
       "player 1: unknown key \"\\x1b[2J\""},  // escaped: no control byte reaches the terminal
      {DataFormat::Json, "[" + JsonPlayer("", "").insert(1, "\"Owies\": 5, ") + "]",
       "player 1: the key \"Owies\" stands twice"},
      {DataFormat::Json, "[" + JsonPlayer("", "").replace(1, 16, "") + "]",
       "player 1: the key \"RealName\" is missing"},
      {DataFormat::Json, "[1]", "player 1: not an object of the player's fields"},
      {DataFormat::Json, "{}", "the file holds no array of players"},
      {DataFormat::Json, "[\n" + JsonPlayer("", "") + ",\n{\"RealName\": tru}]",
       "parse error at line 3, column 17: syntax error while parsing value - invalid literal; last read: "
       "'\"RealName\": tru}'"},
      {DataFormat::Json, "[" + JsonPlayer("Owies", "1e999") + "]", "number overflow parsing '1e999'"},
      {DataFormat::Json, tooMany, "909 players, more than the 908 a roster holds"},
      {DataFormat::Csv, CsvHeader + CsvGood + "\"x\",\"x\",\"x\",\"x\",1,1.5,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1\r\n",
       "line 3, Experience: is not a whole number"},
      {DataFormat::Csv, CsvHeader + "\"x\",\"x\",\"x\",\"x\",1,1,1,1,1,1,1,1,1,1,1,1,x1,1,1,1,1\r\n",
       "line 2, Owies: \"x1\" is not a number"},
      {DataFormat::Csv, CsvHeader + "\"x\",\"x\",\"x\",\"x\",1,1,1,1,1,1,1,1,1,1,1,1,,1,1,1,1\r\n",
       "line 2, Owies: \"\" is not a number"},
      {DataFormat::Csv, CsvHeader + "\"x\",\"x\",\"x\",\"x\",1,1,1,1,1,1,1,1,1,1,1,1,-,1,1,1,1\r\n",
       "line 2, Owies: \"-\" is not a number"},
      // Beyond the range of a double: still refused, not read as 0.
      {DataFormat::Csv,
       CsvHeader + "\"x\",\"x\",\"x\",\"x\",1,1,1,1,1,1,1,1,1,1,1,1,-1" + std::string(400, '0') + ",1,1,1,1\r\n",
       "line 2, Owies: does not fit 32 bits (-2147483648 to 2147483647)"},
      {DataFormat::Csv,
       CsvHeader + "\"x\",\"x\",\"x\",\"x\",1,1,1,1,1,1,1,1,1,1,1,1,0." + std::string(400, '0') + "1,1,1,1,1\r\n",
       "line 2, Owies: is not a whole number"},
      {DataFormat::Csv, CsvHeader + "\"x\",\"x\",\"x\",\"x\",1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1\r\n",
       "line 2: 22 fields, the header has 21"},
      {DataFormat::Csv, "Alias,Owies\r\n", "line 1: the column \"RealName\" is missing"},
      {DataFormat::Csv, "Nick," + CsvHeader, "line 1: unknown column \"Nick\""},
      {DataFormat::Csv, CsvHeader + "\"x\n,\"x\",\"x\",\"x\",1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1\r\n",
       "line 3: text after the closing double quote of a field"},
      {DataFormat::Csv, CsvHeader + "\"x", "line 2: a double quote opens a field that is never closed"},
      {DataFormat::Csv, CsvHeader + "x\"y\",\"x\"\r\n",
       "line 2: a double quote inside a field that does not start with one"},
      {DataFormat::Csv, "", "the file holds no header row"},
  };
  for (const auto& c : cases) {
    CommandHarness h;
    h.WriteRoster(3);
    const std::string before = ReadBytes(h.File("player.dat"));
    EXPECT_EQ(h.Import(c.text, c.format), 1) << c.problem;
    const std::string err = h.err.str();
    const std::string prefix = "velkedit import: " + h.File("import.txt").string() + ": ";
    EXPECT_EQ(err.substr(0, err.find('\n')), prefix + c.problem);
    EXPECT_NE(err.find("velkedit import: nothing was changed\n"), std::string::npos) << c.problem;
    EXPECT_EQ(ReadBytes(h.File("player.dat")), before) << c.problem;
    EXPECT_EQ(h.out.str(), "") << c.problem;
  }
}

TEST(Import, ReportsEveryProblemUpToTwenty) {
  std::string csv = CsvHeader;
  for (int i = 0; i < 30; ++i) csv += "\"x\",\"x\",\"x\",\"x\",1,1,1,1,1,1,1,1,1,1,1,1,1,1,1.5,1,1\r\n";
  CommandHarness h;
  EXPECT_EQ(h.Import(csv, DataFormat::Csv), 1);
  const std::string err = h.err.str();
  EXPECT_NE(err.find(": line 21, StatusFlags: is not a whole number\n"), std::string::npos);
  EXPECT_EQ(err.find(": line 22, StatusFlags"), std::string::npos);
  EXPECT_NE(err.find("velkedit import: ... and 10 more\n"), std::string::npos);
  EXPECT_FALSE(fs::exists(h.File("player.dat")));
}

TEST(Import, CsvAsSpreadsheetsWriteIt) {
  // Columns in another order, a byte order mark, LF line ends, unquoted
  // texts, a quoted number, a whole number with a point, an empty last line.
  std::string csv = "\xEF\xBB\xBFPlayerFights,Alias,RealName,WeaponName,ArmourName";
  for (const PlayerField& column : PlayerFields())
    if (column.kind != FieldKind::Text && column.field != PlayerFights) csv += std::string(",") + column.name;
  csv += "\nLF,Bob,\"Smith, Jo\",Fork,\"\"\"Tin\"\" Pot\"";
  for (int i = 0; i < 16; ++i) csv += i == 1 ? ",\"-7\"" : i == 2 ? ",3.00" : ",0";
  csv += "\n\n";
  // "LF" is no number: the first try is refused, the second goes through.
  CommandHarness h;
  EXPECT_EQ(h.Import(csv, DataFormat::Csv), 1);
  EXPECT_NE(h.err.str().find("line 2, PlayerFights: \"LF\" is not a number"), std::string::npos) << h.err.str();
  csv.replace(csv.find("LF"), 2, "4");
  EXPECT_EQ(h.Import(csv, DataFormat::Csv), 0) << h.err.str();
  LoadRoster(h.program);
  const PlayerRoster& r = h.program.roster;
  ASSERT_EQ(r.playerCount, 1);
  EXPECT_EQ(r.playerText[1][RealName], "Smith, Jo");
  EXPECT_EQ(r.playerText[1][ArmourName], "\"Tin\" Pot");
  EXPECT_EQ(r.playerStats[1][PlayerFights], 4);
  EXPECT_EQ(r.playerStats[1][Experience], -7);
  EXPECT_EQ(r.playerStats[1][3], 3);
}

// An import of player 2 of `read` alone, its experience set to 7.
std::vector<PlayerRow> PlayerTwoWithExperience7(const PlayerRoster& read) {
  std::vector<PlayerRow> rows(1);
  rows[0].text = read.playerText[2];
  rows[0].stats = read.playerStats[2];
  rows[0].stats[Experience] = 7;
  return rows;
}

// Another program changes player.dat between the import's read and its
// save: the import merges with it as the editor's save does, players matched
// by place and identity. A value both changed cannot be asked about without a
// terminal: then nothing is written.
TEST(Import, ChangedOnDiskSinceReadIsMergedOrWritesNothing) {
  for (bool both : {false, true}) {
    SCOPED_TRACE(both ? "the same value changed on both sides" : "different values changed");
    CommandHarness h;
    h.WriteRoster(2);
    CommandProgram command(h.base, h.platform);
    LoadRoster(command.program);
    const PlayerRoster read = command.program.roster;
    // The import: player 2 only, with new experience.
    const std::vector<PlayerRow> rows = PlayerTwoWithExperience7(read);
    // Meanwhile the game changes player 2 and rewrites the file.
    PlayerRoster& game = h.program.roster;
    game = read;
    game.playerStats[2][both ? Experience : Strength] = 9;
    SaveRoster(h.program);
    const std::string onDisk = ReadBytes(h.File("player.dat"));

    const int status = SaveImportedPlayers(command.program, rows, h.out, h.err);
    if (both) {
      EXPECT_EQ(status, 1);
      EXPECT_NE(h.err.str().find("nothing was written (run the import again)"), std::string::npos) << h.err.str();
      EXPECT_EQ(ReadBytes(h.File("player.dat")), onDisk);
      continue;
    }
    EXPECT_EQ(status, 0) << h.err.str();
    EXPECT_NE(h.err.str().find("player.dat had changed on disk: merged"), std::string::npos) << h.err.str();
    LoadRoster(h.program);
    ASSERT_EQ(h.program.roster.playerCount, 1) << "player 1, not imported, is deleted";
    EXPECT_EQ(h.program.roster.playerText[1], read.playerText[2]);
    EXPECT_EQ(h.program.roster.playerStats[1][Experience], 7);
    EXPECT_EQ(h.program.roster.playerStats[1][Strength], 9);
  }
}

// Two players of one real name, the second imported alone while the game
// changes it: the import is that player, told apart by its alias, so the
// game's change stays and the first is the one deleted.
TEST(Import, ANamesakeImportedAloneIsItself) {
  CommandHarness h;
  h.WriteRoster(2);
  h.program.roster.playerText[2][RealName] = h.program.roster.playerText[1][RealName];
  SaveRoster(h.program);
  CommandProgram command(h.base, h.platform);
  LoadRoster(command.program);
  const PlayerRoster read = command.program.roster;
  const std::vector<PlayerRow> rows = PlayerTwoWithExperience7(read);
  h.program.roster.playerStats[2][Strength] = 9;
  SaveRoster(h.program);

  ASSERT_EQ(SaveImportedPlayers(command.program, rows, h.out, h.err), 0) << h.err.str();
  LoadRoster(h.program);
  ASSERT_EQ(h.program.roster.playerCount, 1);
  EXPECT_EQ(h.program.roster.playerText[1], read.playerText[2]);
  EXPECT_EQ(h.program.roster.playerStats[1][Experience], 7);
  EXPECT_EQ(h.program.roster.playerStats[1][Strength], 9) << "the game's change to the player imported";
}

TEST(Import, ReplacesAPlayerFileTooDamagedToLoad) {
  for (const char* damaged : {" 3 \r\nAnn\r\n", " 909 \r\n"}) {
    CommandHarness h;
    WriteBytes(h.File("player.dat"), damaged);
    EXPECT_EQ(h.Import("[]", DataFormat::Json), 0) << damaged;
    EXPECT_EQ(ReadBytes(h.File("player.dat")), " 0 \r\n") << damaged;
    EXPECT_NE(h.err.str().find("the old player.dat does not load (velkedit: Error "), std::string::npos) << h.err.str();
  }
}

TEST(Import, StandardInputAndAnEmptyRoster) {
  CommandHarness h;
  h.WriteRoster(2);
  h.in.str("[]");
  EXPECT_EQ(ImportPlayersCommand(h.base, "-", DataFormat::Json, h.platform, h.in, h.out, h.err), 0) << h.err.str();
  EXPECT_EQ(ReadBytes(h.File("player.dat")), " 0 \r\n");
  EXPECT_EQ(h.out.str(), "velkedit import: 0 players written to player.dat\n");
  h.WriteRoster(1);
  ASSERT_EQ(h.Export(ExportedData::Players, DataFormat::Json), 0);
  EXPECT_EQ(h.Import(h.out.str(), DataFormat::Json), 0) << h.err.str();
  EXPECT_EQ(h.out.str(), "velkedit import: 1 player written to player.dat\n");
  h.err.str("");
  EXPECT_EQ(ImportPlayersCommand(h.base, h.File("missing.json"), DataFormat::Json, h.platform, h.in, h.out, h.err), 1);
  EXPECT_EQ(h.err.str(),
            "velkedit import: cannot read " + h.File("missing.json").string() + ": No such file or directory\n");
  // A name with a control byte is shown escaped, as every name the import quotes.
  h.err.str("");
  EXPECT_EQ(ImportPlayersCommand(h.base, h.File("\x1b]0;x"), DataFormat::Json, h.platform, h.in, h.out, h.err), 1);
  EXPECT_EQ(h.err.str(),
            "velkedit import: cannot read " + h.File("\\x1b]0;x").string() + ": No such file or directory\n");
}

}  // namespace
}  // namespace velk::test
