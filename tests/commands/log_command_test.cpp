// velkedit log: the records of the log and its old ones, oldest first, as
// text or JSON, chosen by time and player, and nothing of them reaching the
// terminal unescaped.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>

#include "changelog/change_log.h"
#include "command_fixture.h"

namespace velk::test {
namespace {

struct LogHarness : CommandHarness {
  // Records "Ann 1" ... at the times given, into `file` of the game.
  void Write(const std::string& file, const std::vector<std::pair<std::string, Change>>& records) {
    std::string bytes;
    for (const auto& [time, change] : records) bytes += RecordLine(change, time, {"root", 0, "alice"});
    WriteBytes(File(file), bytes);
  }
  int Log(const LogFilter& filter, LogFormat format = LogFormat::Text) {
    out.str("");
    err.str("");
    return LogCommand(base, filter, format, out, err);
  }
};

Change Exp(const char* who, const char* alias, const char* from, const char* to) {
  return {"save", "player.dat", who, alias, "changed", "Experience", from, to};
}

TEST(LogCommand, OldestFirstAcrossTheOldLogsChosenByTimeAndPlayer) {
  LogHarness h;
  h.Write(OldLogName(2), {{"2026-12-20T09:00:00+01:00", Exp("Ann Real", "Ann", "1", "2")}});
  h.Write(OldLogName(1), {{"2026-12-21T09:00:00+01:00", Exp("Bob Real", "Bob", "3", "4")}});
  h.Write(ChangeLogName,
          {{"2026-12-22T09:00:00+01:00", Exp("Ann Real", "Annie", "2", "5")},
           {"2026-12-22T11:30:00+01:00", {"reset", "messages.dat", "", "", "deleted", "", "9 bytes", ""}},
           {"2026-12-22T11:30:00+01:00", {"import", "player.dat", "Cid Real", "Cid", "added", "", "", ""}}});
  const std::string ann1 =
      "2026-12-20T09:00:00+01:00  root(0, sudo alice)  save  player.dat  Ann Real (Ann)  Experience: 1 -> 2\n";
  const std::string bob =
      "2026-12-21T09:00:00+01:00  root(0, sudo alice)  save  player.dat  Bob Real (Bob)  Experience: 3 -> 4\n";
  const std::string ann2 =
      "2026-12-22T09:00:00+01:00  root(0, sudo alice)  save  player.dat  Ann Real (Annie)  Experience: 2 -> 5\n";
  const std::string reset = "2026-12-22T11:30:00+01:00  root(0, sudo alice)  reset  messages.dat  deleted (9 bytes)\n";
  const std::string cid = "2026-12-22T11:30:00+01:00  root(0, sudo alice)  import  player.dat  Cid Real (Cid)  added\n";
  const struct {
    LogFilter filter;
    std::string shown;
  } cases[] = {
      {{}, ann1 + bob + ann2 + reset + cid},
      {{"2026-12-21", "", ""}, bob + ann2 + reset + cid},
      {{"2026-12-22T09:00:01", "", ""}, reset + cid},
      {{"2026-12-22 11:30", "", ""}, reset + cid},
      {{"2026-12-23", "", ""}, ""},
      {{"", "ann real", ""}, ann1 + ann2},
      {{"", "ANNIE", ""}, ann2},
      {{"2026-12-21", "Ann", ""}, ""},
      {{"", "Ann", ""}, ann1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.filter.since + "/" + c.filter.player);
    EXPECT_EQ(h.Log(c.filter), 0);
    EXPECT_EQ(h.out.str(), c.shown);
    EXPECT_EQ(h.err.str(), "");
  }
}

TEST(LogCommand, PlayerFollowsRenames) {
  LogHarness h;
  const auto rename = [](const char* who, const char* from, const char* to) {
    return Change{"save", "player.dat", who, to, "changed", "Player's alias", from, to};
  };
  h.Write(OldLogName(1), {{"2026-12-20T09:00:00+01:00", Exp("Tom Real", "Thornwick", "1", "2")},
                          {"2026-12-20T09:30:00+01:00", Exp("Bob Real", "Bob", "5", "6")}});
  h.Write(ChangeLogName, {{"2026-12-21T09:00:00+01:00", rename("Tom Real", "Thornwick", "Thorn")},
                          {"2026-12-21T10:00:00+01:00", Exp("Tom Real", "Thorn", "2", "3")},
                          {"2026-12-22T09:00:00+01:00",
                           {"save", "player.dat", "Tim Real", "Thorn", "changed", "Real name", "Tom Real", "Tim Real"}},
                          {"2026-12-22T10:00:00+01:00", Exp("Tim Real", "Thorn", "3", "4")}});
  const struct {
    const char* player;
    std::vector<std::string> times;  // of the records shown, by their hour and day
  } cases[] = {
      {"thornwick", {"20T09:00", "21T09:00", "21T10:00", "22T09:00", "22T10:00"}},
      {"Thorn", {"20T09:00", "21T09:00", "21T10:00", "22T09:00", "22T10:00"}},
      {"tom real", {"20T09:00", "21T09:00", "21T10:00", "22T09:00", "22T10:00"}},
      {"Bob", {"20T09:30"}},
      {"Nobody", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.player);
    EXPECT_EQ(h.Log({"", c.player, ""}, LogFormat::Json), 0);
    std::vector<std::string> times;
    for (const auto& record : nlohmann::json::parse(h.out.str()))
      times.push_back(record["time"].get<std::string>().substr(8, 8));
    EXPECT_EQ(times, c.times);
  }
}

TEST(LogCommand, EscapedForTheTerminalInBothFormats) {
  LogHarness h;
  // Anyone who can write the game directory can write these bytes.
  WriteBytes(h.File(ChangeLogName),
             "{\"time\":\"t\",\"user\":\"\\u001b]0;x\\u0007\",\"uid\":0,\"action\":\"save\",\"file\":\"player.dat\","
             "\"who\":\"\\u009b2J\xC3\xBC\",\"alias\":\"\",\"change\":\"changed\",\"field\":\"f\",\"old\":\"\\u0000\","
             "\"new\":\"\xE2\x98\xBA\"}\n");
  EXPECT_EQ(h.Log({}), 0);
  EXPECT_EQ(h.out.str(), "t  \\x1b]0;x\\x07(0)  save  player.dat  \\xc2\\x9b2J\xC3\xBC  f: \\x00 -> \xE2\x98\xBA\n");
  EXPECT_EQ(h.Log({}, LogFormat::Json), 0);
  for (char ch : h.out.str()) EXPECT_TRUE(ch == '\n' || (ch >= 0x20 && ch < 0x7F)) << static_cast<int>(ch);
  EXPECT_NE(h.out.str().find("\"who\": \"\\u009b2J\\u00fc\""), std::string::npos) << h.out.str();
}

TEST(LogCommand, JsonHoldsTheRecordsAsTheLogDoes) {
  LogHarness h;
  h.Write(ChangeLogName, {{TestNow, Exp("Ann Real", "Ann", "1", "2")}});
  EXPECT_EQ(h.Log({}, LogFormat::Json), 0);
  const auto shown = nlohmann::json::parse(h.out.str());
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], nlohmann::json::parse(ReadBytes(h.File(ChangeLogName))));
}

TEST(LogCommand, LinesThatAreNoRecordsAreCountedAndLeftOut) {
  LogHarness h;
  h.Write(ChangeLogName, {{TestNow, Exp("Ann Real", "Ann", "1", "2")}});
  WriteBytes(h.File(ChangeLogName), ReadBytes(h.File(ChangeLogName)) + "not json\n[1]\n{\"time\":1} x\n");
  EXPECT_EQ(h.Log({}), 1);
  EXPECT_NE(h.out.str().find("Experience: 1 -> 2"), std::string::npos);
  EXPECT_EQ(h.err.str(), "velkedit log: 3 lines of the log are not a record and left out\n");
}

TEST(LogCommand, RecordsCutShortAreCountedNotFailedOn) {
  const std::string record = RecordLine(Exp("Ann Real", "Ann", "1", "2"), TestNow, {"root", 0, "alice"});
  const std::string torn = record.substr(0, record.size() / 2);
  const struct {
    const char* what;
    std::string log;
    size_t shown;
  } cases[] = {
      {"the last line torn", record + torn, 1},
      {"a torn line the next append left on its own", torn + "\n" + record, 1},
      {"only the line feed missing: the record is whole", record + record.substr(0, record.size() - 1), 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LogHarness h;
    WriteBytes(h.File(ChangeLogName), c.log);
    EXPECT_EQ(h.Log({}, LogFormat::Json), 0);
    EXPECT_EQ(nlohmann::json::parse(h.out.str()).size(), c.shown);
    EXPECT_EQ(h.err.str(), c.shown == 1 ? "velkedit log: 1 record was cut short by a write that did not finish, "
                                          "and left out\n"
                                        : "");
  }
}

TEST(LogCommand, AFileFarTooLargeIsRefusedByName) {
  LogHarness h;
  h.Write(ChangeLogName, {{TestNow, Exp("Ann Real", "Ann", "1", "2")}});
  // Sparse: the size is refused before a byte is read.
  fs::resize_file(h.File(ChangeLogName), 0);
  WriteBytes(h.File(OldLogName(1)), "");
  fs::resize_file(h.File(OldLogName(1)), 1024LL * 1024 * 1024);
  EXPECT_EQ(h.Log({}), 1);
  EXPECT_NE(h.err.str().find(OldLogName(1)), std::string::npos) << h.err.str();
  EXPECT_NE(h.err.str().find("64 MiB"), std::string::npos) << h.err.str();
}

TEST(LogCommand, ALineTooLongIsPassedOverUnheld) {
  LogHarness h;
  h.Write(ChangeLogName, {{TestNow, Exp("Ann Real", "Ann", "1", "2")}});
  const std::string record = ReadBytes(h.File(ChangeLogName));
  WriteBytes(h.File(ChangeLogName), record + "{\"x\":\"" + std::string(3 * 1024 * 1024, 'y') + "\"}\n" + record);
  EXPECT_EQ(h.Log({}), 1);
  EXPECT_EQ(h.out.str().size(), 2 * h.out.str().find('\n') + 2) << "both records shown";
  EXPECT_EQ(h.err.str(), "velkedit log: 1 line of the log is not a record and left out\n");
}

TEST(LogCommand, NoLogShowsNothing) {
  LogHarness h;
  EXPECT_EQ(h.Log({}), 0);
  EXPECT_EQ(h.out.str(), "");
  EXPECT_EQ(h.Log({}, LogFormat::Json), 0);
  EXPECT_EQ(h.out.str(), "[]\n");
}

TEST(LogCommand, BoundsAreRealDatesAndTimes) {
  for (const char* good : {"2026-12-22", "2026-12-22T10", "2026-12-22T10:00", "2026-12-22 10:00:59", "2028-02-29",
                           "2000-02-29T23:59:59", "2027-12-31T00"})
    EXPECT_TRUE(IsLogDate(good)) << good;
  for (const char* bad :
       {"", "2026-12", "22-12-2026", "2026-12-22T", "2026-12-22T10:0", "2026-12-22x", "today", "2027-13-01",
        "2027-00-10", "2027-02-29", "1900-02-29", "2027-02-30", "2027-04-31", "2026-12-32", "2026-12-00",
        "2026-12-22T25", "2026-12-22T24:00", "2026-12-22T10:61", "2026-12-22T10:00:60"})
    EXPECT_FALSE(IsLogDate(bad)) << bad;
}

TEST(LogCommand, UntilTakesInAllItNames) {
  LogHarness h;
  h.Write(ChangeLogName, {{"2026-12-21T23:59:59+01:00", Exp("Ann Real", "Ann", "1", "2")},
                          {"2026-12-22T10:30:00+01:00", Exp("Ann Real", "Ann", "2", "3")},
                          {"2026-12-23T00:00:00+01:00", Exp("Ann Real", "Ann", "3", "4")}});
  const struct {
    LogFilter filter;
    std::vector<std::string> shown;  // the new values
  } cases[] = {
      {{"", "", "2026-12-22"}, {"2", "3"}},   {{"", "", "2026-12-22T10"}, {"2", "3"}},
      {{"", "", "2026-12-22T10:29"}, {"2"}},  {{"2026-12-22", "", "2026-12-22"}, {"3"}},
      {{"2026-12-23", "", "2026-12-22"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.filter.since + "/" + c.filter.until);
    EXPECT_EQ(h.Log(c.filter, LogFormat::Json), 0);
    std::vector<std::string> shown;
    for (const auto& record : nlohmann::json::parse(h.out.str())) shown.push_back(record["new"]);
    EXPECT_EQ(shown, c.shown);
  }
}

}  // namespace
}  // namespace velk::test
