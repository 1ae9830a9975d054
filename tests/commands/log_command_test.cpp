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
      {{"2026-12-21", ""}, bob + ann2 + reset + cid},
      {{"2026-12-22T09:00:01", ""}, reset + cid},
      {{"2026-12-22 11:30", ""}, reset + cid},
      {{"2026-12-23", ""}, ""},
      {{"", "ann real"}, ann1 + ann2},
      {{"", "ANNIE"}, ann2},
      {{"2026-12-21", "Ann"}, ""},
      {{"", "Ann"}, ann1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.filter.since + "/" + c.filter.player);
    EXPECT_EQ(h.Log(c.filter), 0);
    EXPECT_EQ(h.out.str(), c.shown);
    EXPECT_EQ(h.err.str(), "");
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
  WriteBytes(h.File(ChangeLogName), ReadBytes(h.File(ChangeLogName)) + "not json\n[1]\n{\"time\":");
  EXPECT_EQ(h.Log({}), 1);
  EXPECT_NE(h.out.str().find("Experience: 1 -> 2"), std::string::npos);
  EXPECT_EQ(h.err.str(), "velkedit log: 3 lines of the log are not a record and left out\n");
}

TEST(LogCommand, NoLogShowsNothing) {
  LogHarness h;
  EXPECT_EQ(h.Log({}), 0);
  EXPECT_EQ(h.out.str(), "");
  EXPECT_EQ(h.Log({}, LogFormat::Json), 0);
  EXPECT_EQ(h.out.str(), "[]\n");
}

TEST(LogCommand, SinceTakesADateAndMaybeATime) {
  for (const char* good : {"2026-12-22", "2026-12-22T10", "2026-12-22T10:00", "2026-12-22 10:00:59"})
    EXPECT_TRUE(IsLogDate(good)) << good;
  for (const char* bad : {"", "2026-12", "22-12-2026", "2026-12-22T", "2026-12-22T10:0", "2026-12-22x", "today"})
    EXPECT_FALSE(IsLogDate(bad)) << bad;
}

}  // namespace
}  // namespace velk::test
