// The log file itself: who a record names, its line, rotation past the
// size limit, and permissions as closed as the message file's.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "changelog/run_user.h"
#include "commands/commands.h"
#include "log_fixture.h"
#include "save/save.h"

namespace velk::test {
namespace {

TEST(ChangeLogUser, SudoCallerOnlyWhenReallyRoot) {
  const auto names = [](uid_t uid) { return uid == 0 ? std::string("root") : uid == 1000 ? "ann" : ""; };
  const struct {
    const char* what;
    uid_t realUid, effectiveUid;
    const char* sudoUser;
    std::string name, caller;
  } cases[] = {
      {"root through sudo", 0, 0, "alice", "root", "alice"},
      {"root, no sudo", 0, 0, nullptr, "root", ""},
      {"a user who set SUDO_USER", 1000, 1000, "alice", "ann", ""},
      {"a set-user-id root program of a user", 1000, 0, "alice", "ann", ""},
      {"root's real id with another effective one", 0, 1000, "alice", "root", ""},
      {"an id without a name", 4242, 4242, nullptr, "4242", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const RunUser user = UserOf(c.realUid, c.effectiveUid, c.sudoUser, names);
    EXPECT_EQ(user.name, c.name);
    EXPECT_EQ(user.uid, static_cast<long>(c.realUid));
    EXPECT_EQ(user.sudoCaller, c.caller);
  }
}

TEST(ChangeLogRecord, OneLineOfJsonWithCodePage437AsUtf8) {
  const Change c{"save",
                 "player.dat",
                 "Ann \x81",
                 "\x01"
                 "Ann",
                 "changed",
                 "Player's alias",
                 "\"x\"",
                 "y\\"};
  EXPECT_EQ(RecordLine(c, TestNow, {"root", 0, "alice"}),
            "{\"time\":\"2026-12-22T10:00:00+01:00\",\"user\":\"root\",\"uid\":0,\"sudoUser\":\"alice\","
            "\"action\":\"save\",\"file\":\"player.dat\",\"who\":\"Ann \xC3\xBC\",\"alias\":\"\xE2\x98\xBA"
            "Ann\","
            "\"change\":\"changed\",\"field\":\"Player's alias\",\"old\":\"\\\"x\\\"\",\"new\":\"y\\\\\"}\n");
}

TEST(ChangeLogRecord, LocalTimeIsIso8601WithItsOffset) {
  const std::string now = LocalIsoTime();
  ASSERT_EQ(now.size(), 25u) << now;
  for (size_t i : {4u, 7u}) EXPECT_EQ(now[i], '-') << now;
  EXPECT_EQ(now[10], 'T');
  EXPECT_EQ(now[22], ':');
  EXPECT_TRUE(now[19] == '+' || now[19] == '-') << now;
}

// A save that changes one value, for the tests of the file.
void SaveOneChange(const fs::path& dir) {
  Harness h(dir);
  Load(h.program);
  Stat(h.program, "Ann Real", Experience) += 1;
  SaveAll(h.program);
}

TEST(ChangeLogRotation, PastTheLimitTheLogMovesUpAndTheOldestGoes) {
  Harness h;
  MakeGame(h.base);
  const std::string full(MaxLogSize - 10, 'x');
  WriteBytes(h.File(ChangeLogName), full.substr(0, full.size() - 1) + "\n");
  for (int n = 1; n <= KeptOldLogs; ++n) WriteBytes(h.File(OldLogName(n)), "old " + std::to_string(n) + "\n");
  SaveOneChange(h.base);
  EXPECT_EQ(Records(h.File(ChangeLogName)).size(), 1u) << "the new log holds only the new record";
  EXPECT_EQ(ReadBytes(h.File(OldLogName(1))).size(), full.size());
  EXPECT_EQ(ReadBytes(h.File(OldLogName(2))), "old 1\n");
  EXPECT_EQ(ReadBytes(h.File(OldLogName(3))), "old 2\n");
  EXPECT_FALSE(fs::exists(h.File(OldLogName(4))));
}

TEST(ChangeLogRotation, BelowTheLimitItGrows) {
  Harness h;
  MakeGame(h.base);
  WriteBytes(h.File(ChangeLogName), std::string(MaxLogSize / 2, 'x') + "\n");
  SaveOneChange(h.base);
  EXPECT_EQ(ReadBytes(h.File(ChangeLogName)).substr(0, MaxLogSize / 2 + 1), std::string(MaxLogSize / 2, 'x') + "\n");
  EXPECT_FALSE(fs::exists(h.File(OldLogName(1))));
}

// Whole records of the tests' time and user, `size` bytes or a little less.
std::string RecordsOf(size_t size) {
  const std::string line =
      RecordLine({"save", "player.dat", "Ann Real", "Ann", "changed", "Experience", "1", "2"}, TestNow, TestUser());
  std::string bytes;
  while (bytes.size() + line.size() <= size) bytes += line;
  return bytes;
}

TEST(ChangeLogRotation, ALargeImportRotatesAsItGoes) {
  Harness h;
  MakeGame(h.base);
  const std::string before = RecordsOf(MaxLogSize - 100 * 1024);
  WriteBytes(h.File(ChangeLogName), before);
  LoadRoster(h.program);
  std::vector<PlayerRow> rows;
  for (int n = 1; n <= MaxPlayers; ++n) {
    PlayerRow row{h.program.roster.playerText[1], h.program.roster.playerStats[1]};
    row.text[RealName] = "Player " + std::to_string(n);
    row.text[Alias] = "Alias " + std::to_string(n);
    rows.push_back(row);
  }
  std::ostringstream out, err;
  ASSERT_EQ(SaveImportedPlayers(h.program, rows, out, err), 0) << err.str();
  const std::string rotated = ReadBytes(h.File(OldLogName(1))), log = ReadBytes(h.File(ChangeLogName));
  EXPECT_EQ(rotated.substr(0, before.size()), before) << "the old records moved whole";
  EXPECT_LE(rotated.size(), MaxLogSize);
  EXPECT_GT(rotated.size(), MaxLogSize - 300) << "filled up to the last record that fits";
  EXPECT_LE(log.size(), MaxLogSize);
  // The three players of the game deleted, the import's added.
  const auto lines = [](const std::string& bytes) { return std::count(bytes.begin(), bytes.end(), '\n'); };
  EXPECT_EQ(lines(rotated) - lines(before) + lines(log), MaxPlayers + 3);
  EXPECT_EQ(log.back(), '\n');
  EXPECT_FALSE(fs::exists(h.File(OldLogName(2))));
}

TEST(ChangeLogAppend, AfterATornLastLineTheNextRecordStandsOnItsOwn) {
  Harness h;
  MakeGame(h.base);
  const std::string whole = RecordsOf(1000), torn = "{\"time\":\"2026-12-22T09";
  WriteBytes(h.File(ChangeLogName), whole + torn);
  SaveOneChange(h.base);
  const std::string log = ReadBytes(h.File(ChangeLogName));
  ASSERT_EQ(log.substr(0, whole.size() + torn.size() + 1), whole + torn + "\n");
  // What the save added reads as records, none glued to the torn line.
  std::istringstream added(log.substr(whole.size() + torn.size() + 1));
  int records = 0;
  for (std::string line; std::getline(added, line); ++records)
    EXPECT_EQ(nlohmann::json::parse(line)["action"], "save") << line;
  EXPECT_EQ(records, 1);
}

TEST(ChangeLogAppend, ALogWithASecondNameIsMovedAwayNotWrittenThrough) {
  Harness h;
  MakeGame(h.base);
  const std::string other = RecordsOf(500);
  WriteBytes(h.File("other"), other);
  ASSERT_EQ(link(h.File("other").c_str(), h.File(ChangeLogName).c_str()), 0);
  SaveOneChange(h.base);
  EXPECT_EQ(ReadBytes(h.File("other")), other);
  EXPECT_EQ(ReadBytes(h.File(OldLogName(1))), other);
  EXPECT_EQ(Records(h.File(ChangeLogName)).size(), 1u);
}

// The words the manual's CHANGE LOG section sets in bold (.B and the first
// of .BR), as a script filtering the log would look them up there.
std::set<std::string> BoldInChangeLogSection(const std::string& manual) {
  std::set<std::string> bold;
  std::istringstream in(manual.substr(manual.find(".SH CHANGE LOG")));
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line) && line.rfind(".SH ", 0) != 0) {
    if (line.rfind(".B ", 0) != 0 && line.rfind(".BR ", 0) != 0) continue;
    std::string arg = line.substr(line.find(' ') + 1);
    arg = arg.front() == '"' ? arg.substr(1, arg.find('"', 1) - 1) : arg.substr(0, arg.find(' '));
    bold.insert(arg);
  }
  return bold;
}

TEST(ChangeLogManual, ListsEveryActionAndChange) {
  // The manual beside this test in the source tree.
  const fs::path manual = fs::path(__FILE__).parent_path().parent_path().parent_path() / "doc" / "velkedit.1";
  if (!fs::exists(manual)) GTEST_SKIP() << manual << " is not there";
  const std::set<std::string> bold = BoldInChangeLogSection(ReadBytes(manual));
  for (const char* word : {"save", "import", "reset", "restore", "taken from disk", "changed", "added", "deleted"})
    EXPECT_EQ(bold.count(word), 1u) << word;
}

mode_t ModeOf(const fs::path& file) {
  struct stat st {};
  EXPECT_EQ(stat(file.c_str(), &st), 0) << file;
  return st.st_mode & 0777;
}

TEST(ChangeLogPermissions, ClosedToWhoMayNotReadTheMessages) {
  const struct {
    const char* what;
    mode_t log;       // the old log's mode
    mode_t messages;  // 0: no messages.dat
    mode_t expected;
  } cases[] = {
      {"the old log's mode stays", 0640, 0644, 0640},
      {"messages for the owner only: the log too", 0664, 0600, 0600},
      {"messages for the group: others lose the log", 0666, 0660, 0660},
      {"messages the group may not read but others may", 0644, 0604, 0604},
      {"no message file: the old log's mode", 0644, 0, 0644},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Harness h;
    MakeGame(h.base);
    WriteBytes(h.File(ChangeLogName), "");
    chmod(h.File(ChangeLogName).c_str(), c.log);
    if (c.messages == 0) {
      fs::remove(h.File("messages.dat"));
    } else {
      chmod(h.File("messages.dat").c_str(), c.messages);
    }
    SaveOneChange(h.base);
    EXPECT_EQ(Records(h.File(ChangeLogName)).size(), 1u);
    EXPECT_EQ(ModeOf(h.File(ChangeLogName)), c.expected);
  }
}

TEST(ChangeLogPermissions, TheOldLogsOwnerAndModeStayWhenRootWrites) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give the old log away";
  const struct {
    const char* what;
    size_t size;  // of the old log
  } cases[] = {
      {"appended to", 0},
      {"rotated: the new log is the old one's", MaxLogSize - 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Harness h;
    MakeGame(h.base);
    WriteBytes(h.File(ChangeLogName), RecordsOf(c.size));
    ASSERT_EQ(chown(h.File(ChangeLogName).c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(h.File(ChangeLogName).c_str(), 0620), 0);
    SaveOneChange(h.base);
    struct stat st {};
    ASSERT_EQ(stat(h.File(ChangeLogName).c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(st.st_mode & 0777, 0620u);
    EXPECT_EQ(fs::exists(h.File(OldLogName(1))), c.size > 0);
  }
}

}  // namespace
}  // namespace velk::test
