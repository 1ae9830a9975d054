#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <optional>

#include "base/fatal_error.h"
#include "editor_fixture.h"
#include "recordfile/syscalls.h"
#include "roster/message_file.h"
#include "roster/player_file.h"
#include "save/save.h"

namespace velk::test {
namespace {

// Messages to Bob, to others, mentions, and look-alike lines.
const std::string Messages = CrLf({
    "Ann",  // to Ann: kept
    "Cid",
    " 1 ",
    "Hello, Ann",
    "Bob",  // to Bob: dropped whole, text lines untested
    "Ann",
    " 4 ",
    "  leading blanks, \"quotes\", commas",
    "Bob",
    "fBob",
    "Cid",
    "fBob",  // a mention outside any message
    "fbob",  // different case: kept
    "bob",
    "Bob ",  // extra blank: kept
    " Bob",
    "",
    "x\ty\n z\xB0\x01",  // tab, lone line feed, CP437 bytes
    "Bob",               // to Bob, count 0: three lines dropped
    "Dee",
    " 0 ",
    "Bob",  // negative count: no text lines
    "Dee",
    "-3 ",
    "Eve",  // to Eve: kept, including its mention line
    "Bob",  // ... which is tested like any other line: a message start
    " 1 ",
    "gone",
    "fBob",
    "tail",
});

const std::string Purged = CrLf({
    "Ann",
    "Cid",
    " 1 ",
    "Hello, Ann",
    "f|x",
    "fbob",
    "bob",
    "Bob ",
    " Bob",
    "",
    "x\ty\n z\xB0\x01",
    "Eve",
    "f|x",
    "tail",
});

TEST(DeletePlayer, QuestionThenRemovedInMemoryAndPurgedByTheSave) {
  EditorHarness e;
  e.SetPlayers({"Ann", "Bob", "Cid", "Dee", "Eve"});
  WriteBytes(e.dir.path() / "messages.dat", Messages);
  WriteBytes(e.dir.path() / "me010101.dat", "old work file");
  e.keys.Add(RightKey());
  e.keys.Type("!y");
  e.Run();

  // The question, on the row below the screen, in 12 / 14 / 12.
  const Screen& asked = e.log.shown[2];
  EXPECT_EQ(Trimmed(asked, 22), "Are you sure you want to delete Real 2? (y/N)");
  EXPECT_EQ(ColorOf(asked, 22, 1), 12);
  EXPECT_EQ(ColorOf(asked, 22, 33), 14);
  EXPECT_EQ(ColorOf(asked, 22, 38), 14);
  EXPECT_EQ(ColorOf(asked, 22, 39), 12);
  EXPECT_EQ(Trimmed(e.log.shown[3], 5), "  Player's real name: Real 1") << "player 1 is shown after the deletion";

  const PlayerRoster& r = e.program.roster;
  EXPECT_EQ(r.playerCount, 4);
  for (int f = 1; f <= PlayerStatFields; ++f) EXPECT_EQ(r.playerStats[2][f], e.Stats(5)[f]) << "field " << f;
  EXPECT_EQ(ReadBytes(e.dir.path() / "messages.dat"), Messages) << "nothing is written before the save";

  SaveAll(e.program);
  EXPECT_EQ(ReadBytes(e.dir.path() / "messages.dat"), Purged);
  EXPECT_EQ(NamesIn(e.dir.path()), (std::vector<std::string>{"messages.dat", "player.dat", "velklog"}));
  LoadRoster(e.program);
  std::vector<std::string> order;
  for (int p = 1; p <= r.playerCount; ++p) order.push_back(r.playerText[p][RealName]);
  EXPECT_EQ(order, (std::vector<std::string>{"Real 1", "Real 5", "Real 3", "Real 4"}));
  EXPECT_EQ(r.playerText[2][ArmourName], "Armour 5");
  EXPECT_EQ(r.playerStats[2][16], 516);
}

TEST(DeletePlayer, LastPlayerOfSeveral) {
  EditorHarness e;
  e.SetPlayers({"Ann", "Bob", "Cid"});
  auto before = e.program.roster;
  e.keys.Add(LeftKey());
  e.keys.Type("!Y");
  e.Run();
  const PlayerRoster& r = e.program.roster;
  EXPECT_EQ(r.playerCount, 2);
  EXPECT_EQ(r.playerText[1], before.playerText[1]);
  EXPECT_EQ(r.playerText[2], before.playerText[2]);
  EXPECT_EQ(r.playerStats[1], before.playerStats[1]);
  EXPECT_EQ(r.playerStats[2], before.playerStats[2]);
}

TEST(DeletePlayer, AnyAnswerButYCancels) {
  for (std::string answer : {"n", "\r", "q", "!"}) {
    EditorHarness e;
    e.SetPlayers({"Ann", "Bob"});
    WriteBytes(e.dir.path() / "messages.dat", Messages);
    auto before = e.program.roster;
    e.keys.Type("!" + answer);
    e.Run();  // also checks that a Q answer did not leave the editor
    EXPECT_EQ(e.program.roster.playerCount, 2) << answer;
    EXPECT_EQ(e.program.roster.playerText, before.playerText) << answer;
    EXPECT_EQ(ReadBytes(e.dir.path() / "messages.dat"), Messages) << answer;
  }
}

TEST(DeletePlayer, PlayerFightsWrapBeforeTheDeletion) {
  EditorHarness e;
  e.SetPlayers({"Ann", "Bob"});
  WriteBytes(e.dir.path() / "messages.dat", "");
  e.Stats(1)[PlayerFights] = 6;
  e.Stats(2)[PlayerFights] = 6;
  e.keys.Add(RightKey());  // player 2's 6 becomes 0 on arrival
  e.keys.Type("!y");
  e.Run();
  // Player 1 becomes current by the deletion, after the wrap: its 6 shows
  // until the next key (Q) turns it into 0.
  EXPECT_EQ(Trimmed(e.log.shown.back(), 16), "  M) Player fights    6");
  EXPECT_EQ(e.Stats(1)[PlayerFights], 0);
}

TEST(DeletePlayer, OnlyPlayerLeavesAnEmptyRoster) {
  EditorHarness e;
  e.SetPlayers({"Ann"});
  WriteBytes(e.dir.path() / "messages.dat", CrLf({"Ann", "Bob", " 1 ", "hi", "keep"}));
  e.keys.Type("!y!y");  // the second ! finds no players
  e.Run();
  EXPECT_EQ(e.program.roster.playerCount, 0);
  EXPECT_EQ(Trimmed(e.log.shown[2], 5), "  Player's real name:") << "the empty player is shown";
  EXPECT_EQ(Trimmed(e.log.shown[2], 6), "  A) Player's alias:");
  EXPECT_EQ(Trimmed(e.log.shown[3], 23), "Are you sure you want to delete ? (y/N)")
      << "below the 22 rows of a dead player";
  SaveAll(e.program);
  EXPECT_EQ(ReadBytes(e.dir.path() / "messages.dat"), CrLf({"keep"}));
  EXPECT_EQ(ReadBytes(e.dir.path() / "player.dat"), " 0 \r\n");
}

TEST(DeletePlayer, MessageFileEndingInsideADroppedMessageIsError62) {
  for (std::string bytes : {CrLf({"keep", "Bob", "Ann", " 3 ", "one", "two"}), CrLf({"keep", "Bob", "Ann"}),
                            CrLf({"keep", "Bob"}), std::string("keep\r\nBob\r\nAnn\r\n 1 \r\n\x1Ahidden\r\n")}) {
    EditorHarness e;
    e.SetPlayers({"Bob"});
    WriteBytes(e.dir.path() / "messages.dat", bytes);
    try {
      PurgePlayerMessages(e.program, {"Bob"});
      ADD_FAILURE() << "no error";
    } catch (const FatalError& err) {
      EXPECT_EQ(err.number, 62);
    }
    EXPECT_EQ(ReadBytes(e.dir.path() / "messages.dat"), bytes);
    EXPECT_EQ(NamesIn(e.dir.path()), std::vector<std::string>{"messages.dat"});
  }
}

TEST(DeletePlayer, MessageFileNameInAnyCase) {
  EditorHarness e;
  WriteBytes(e.dir.path() / "MESSAGES.DAT", CrLf({"Bob", "Ann", " 0 ", "fBob"}));
  PurgePlayerMessages(e.program, {"Bob"});
  EXPECT_EQ(NamesIn(e.dir.path()), std::vector<std::string>{"MESSAGES.DAT"});
  EXPECT_EQ(ReadBytes(e.dir.path() / "MESSAGES.DAT"), CrLf({"f|x"}));
}

// A mention is marked first and the marked line is then tested like any
// other: for an alias that is itself "f|x", the mention "ff|x" becomes the
// alias line and starts a dropped message.
TEST(DeletePlayer, MarkedMentionIsTestedAsAMessageStart) {
  EditorHarness e;
  WriteBytes(e.dir.path() / "messages.dat", CrLf({"keep", "ff|x", "from", " 1 ", "gone", "f|x", "Ann", " 0 ", "end"}));
  PurgePlayerMessages(e.program, {"f|x"});
  EXPECT_EQ(ReadBytes(e.dir.path() / "messages.dat"), CrLf({"keep", "end"}));
}

// The purge reads in blocks; where a block ends must not matter. Each file is
// purged with reads cut to a few bytes, so every line end, mention and message
// start falls across a block boundary somewhere. No out: error 62.
TEST(DeletePlayer, PurgeIsTheSameWhereverReadsEnd) {
  const struct {
    std::string in;
    std::optional<std::string> out;
  } cases[] = {
      {Messages, Purged},
      {"keep\rbare CR\r\nlast", "keep\r\nbare CR\r\nlast\r\n"},  // line ends made CR LF
      {"fBob\r\r\n", "f|x\r\n\r\n"},
      {"fBob\rBob\r\nx\r\n 0 \rkept", "f|x\r\nkept\r\n"},
      {"BobBobBob\r\nfBobx\r\nBo", "BobBobBob\r\nfBobx\r\nBo\r\n"},  // longer or shorter: kept
      {"a\r\nfBob\x1A"
       "after\r\n",
       "a\r\nf|x\r\n"},  // the file ends at a Ctrl-Z
      {"keep\x1A"
       "Bob\r\n",
       "keep\r\n"},
      {"\x1A", ""},
      {"Bobby\r\nBob\r\nfrom", std::nullopt},
      {"keep\r\nBob", std::nullopt},
  };
  for (const auto& c : cases) {
    for (size_t limit : {0, 1, 2, 3, 5, 64}) {
      SCOPED_TRACE("reads of " + std::to_string(limit) + " bytes, file " + testing::PrintToString(c.in));
      EditorHarness e;
      WriteBytes(e.dir.path() / "messages.dat", c.in);
      sys::LimitReads(limit);
      int number = 0;
      try {
        PurgePlayerMessages(e.program, {"Bob"});
      } catch (const FatalError& err) {
        number = err.number;
      }
      sys::DisarmFaults();
      EXPECT_EQ(number, c.out ? 0 : InputPastEnd);
      EXPECT_EQ(ReadBytes(e.dir.path() / "messages.dat"), c.out.value_or(c.in));
      EXPECT_EQ(NamesIn(e.dir.path()), std::vector<std::string>{"messages.dat"});
    }
  }
}

// A save that deleted the whole roster: each line is looked up among all
// the aliases at once, many of them as long as the line, and the purge
// drops and marks as it does for one, wherever the reads end.
TEST(DeletePlayer, ManyAliasesPurgedInOnePass) {
  std::vector<std::string> aliases = {"Bob"};
  for (int n = 1; n < 908; ++n) aliases.push_back("A" + std::to_string(n));
  const std::string in = Messages + CrLf({"A5", "x", " 1 ", "to A5", "fA907", "A9070", "A500", "x", " 0 ", "fA1", "A90",
                                          "x", " 2 ", "one", "two", "A908", "last"});
  const std::string out = Purged + CrLf({"f|x", "A9070", "f|x", "A908", "last"});
  for (size_t limit : {0, 1, 3}) {
    SCOPED_TRACE("reads of " + std::to_string(limit) + " bytes");
    EditorHarness e;
    WriteBytes(e.dir.path() / "messages.dat", in);
    sys::LimitReads(limit);
    PurgePlayerMessages(e.program, aliases);
    sys::DisarmFaults();
    EXPECT_EQ(ReadBytes(e.dir.path() / "messages.dat"), out);
  }
}

// What another program does to messages.dat while the purge reads it,
// done from a signal handler at the purge's first look at the file after
// reading it to its end (the first status call once two reads were made).
struct Meanwhile {
  enum What { Append, Replace, Shorten } what = Append;
  std::string bytes;
  fs::path file, spare;
  bool done = false;
};
Meanwhile meanwhile;

void ActMeanwhile(int) {
  if (meanwhile.done || sys::CallsMade(sys::Call::Read) < 2) return;
  meanwhile.done = true;
  if (meanwhile.what == Meanwhile::Replace) {
    WriteBytes(meanwhile.spare, meanwhile.bytes);
    fs::rename(meanwhile.spare, meanwhile.file);
    return;
  }
  std::ofstream out(meanwhile.file,
                    std::ios::binary | (meanwhile.what == Meanwhile::Append ? std::ios::app : std::ios::trunc));
  out << meanwhile.bytes;
}

TEST(DeletePlayer, PurgeTakesInWhatTheGameWritesMeanwhile) {
  const struct {
    const char* what;
    std::string before;
    Meanwhile::What act;
    std::string bytes;
    std::string after;
  } cases[] = {
      {"a message appended: kept", CrLf({"Ann", "Cid", " 0 "}), Meanwhile::Append, CrLf({"Cid", "Ann", " 1 ", "hi"}),
       CrLf({"Ann", "Cid", " 0 ", "Cid", "Ann", " 1 ", "hi"})},
      {"a message to the deleted player appended: dropped", CrLf({"keep"}), Meanwhile::Append,
       CrLf({"Bob", "Ann", " 1 ", "hi", "fBob"}), CrLf({"keep", "f|x"})},
      {"the rest of a line appended: one line", "keep\r\nhal", Meanwhile::Append, "f a line\r\n",
       CrLf({"keep", "half a line"})},
      {"the rest of a dropped message appended: the purge starts over", CrLf({"keep", "Bob", "Cid"}), Meanwhile::Append,
       CrLf({" 1 ", "bye", "more"}), CrLf({"keep", "more"})},
      {"the file replaced: the purge starts over on the new one", CrLf({"old", "Bob", "Cid", " 0 "}),
       Meanwhile::Replace, CrLf({"new", "Bob", "Ann", " 1 ", "hi", "end"}), CrLf({"new", "end"})},
      {"the file cut shorter: the purge starts over", CrLf({"aaaa", "bbbb", "cccc", "dddd"}), Meanwhile::Shorten,
       CrLf({"a", "Bob", "x", " 0 "}), CrLf({"a"})},
  };
  struct sigaction action {
  }, old{};
  action.sa_handler = ActMeanwhile;
  ASSERT_EQ(sigaction(SIGUSR1, &action, &old), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EditorHarness e;
    WriteBytes(e.File("messages.dat"), c.before);
    meanwhile = {c.act, c.bytes, e.File("messages.dat"), e.File("spare"), false};
    sys::ArmFault({sys::Call::Stat, 1, 0, false, SIGUSR1});
    PurgePlayerMessages(e.program, {"Bob"});
    sys::DisarmFaults();
    EXPECT_TRUE(meanwhile.done);
    EXPECT_EQ(ReadBytes(e.File("messages.dat")), c.after);
    EXPECT_EQ(NamesIn(e.dir.path()), std::vector<std::string>{"messages.dat"});
  }
  sigaction(SIGUSR1, &old, nullptr);
}

TEST(DeletePlayer, FailuresWhileReplacingLeaveTheMessageFileWhole) {
  const struct {
    sys::Call call;
    int err, number;
  } cases[] = {
      {sys::Call::Fchmod, EIO, DeviceIoError},  // before anything is written
      {sys::Call::Write, ENOSPC, DiskFull},
      {sys::Call::Fsync, EIO, DeviceIoError},
      {sys::Call::Rename, EIO, DeviceIoError},  // the work file over messages.dat
  };
  const std::string bytes = CrLf({"Bob", "Ann", " 1 ", "hi", "keep"});
  for (const auto& c : cases) {
    EditorHarness e;
    WriteBytes(e.dir.path() / "messages.dat", bytes);
    sys::ArmFault({c.call, 1, c.err, true});
    try {
      PurgePlayerMessages(e.program, {"Bob"});
      ADD_FAILURE() << "no error";
    } catch (const FatalError& err) {
      EXPECT_EQ(err.number, c.number);
    }
    sys::DisarmFaults();
    EXPECT_EQ(ReadBytes(e.dir.path() / "messages.dat"), bytes);
    EXPECT_EQ(NamesIn(e.dir.path()), std::vector<std::string>{"messages.dat"}) << "no work file is left behind";
  }
}

TEST(DeletePlayer, MessageFileKeepsItsPermissions) {
  EditorHarness e;
  fs::path file = e.dir.path() / "messages.dat";
  WriteBytes(file, CrLf({"keep"}));
  fs::permissions(file,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::group_write);
  PurgePlayerMessages(e.program, {"Bob"});
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::group_write);
}

long CurrentRssKb() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

long PeakRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool UnderAsan = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool UnderAsan = true;
#else
constexpr bool UnderAsan = false;
#endif
#else
constexpr bool UnderAsan = false;
#endif

// The growth of the peak resident size while purging `alias`, or -1 when the
// purge failed. The purge runs in a child process, whose peak starts at the
// size it has at the fork: whatever earlier tests in this process used is not
// counted.
long PurgeGrowthKb(EditorHarness& e, const std::string& alias) {
  int report[2];
  if (pipe(report) != 0) return -1;
  pid_t child = fork();
  if (child == 0) {
    const long before = CurrentRssKb();
    long growth = -1;
    try {
      PurgePlayerMessages(e.program, {alias});
      growth = PeakRssKb() - before;
    } catch (...) {
    }
    ssize_t sent = write(report[1], &growth, sizeof growth);
    _exit(sent == sizeof growth ? 0 : 1);
  }
  close(report[1]);
  long growthKb = -1;
  if (child < 0 || read(report[0], &growthKb, sizeof growthKb) != static_cast<ssize_t>(sizeof growthKb)) growthKb = -1;
  close(report[0]);
  int status = 0;
  if (child > 0) waitpid(child, &status, 0);
  return growthKb;
}

// The purge streams: a message file far larger than the memory it may use
// goes through with the process's peak resident size barely moving.
TEST(DeletePlayer, PurgeMemoryStaysFlatOnALargeFile) {
  if (UnderAsan) GTEST_SKIP() << "the sanitizer's quarantine keeps freed blocks resident";
  EditorHarness e;
  const std::string kept = CrLf({"Ann", "Cid", " 2 ", std::string(70, 'k'), "fBob, and a longer line of text here"});
  const std::string dropped = CrLf({"Bob", "Ann", " 3 ", std::string(90, 'd'), "Ann", std::string(40, 'e')});
  const size_t target = 64u << 20;
  size_t written = 0, expected = 0;
  {
    std::ofstream out(e.dir.path() / "messages.dat", std::ios::binary);
    std::string block;
    for (int i = 0; i < 1000; ++i) block += kept + dropped;
    while (written < target) {
      out << block;
      written += block.size();
      expected += 1000 * kept.size();
    }
  }
  auto start = std::chrono::steady_clock::now();
  const long growthKb = PurgeGrowthKb(e, "Bob");
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_GE(growthKb, 0) << "the purge failed in the child";
  EXPECT_EQ(fs::file_size(e.dir.path() / "messages.dat"), expected);
  EXPECT_LT(growthKb, 8 * 1024) << "peak grew by " << growthKb << " KB on a " << (written >> 20) << " MB file";
  std::cout << "[ purge    ] " << (written >> 20) << " MB in " << seconds << " s, peak RSS growth " << growthKb
            << " KB\n";
}

// Lines of any length, kept or inside a dropped message (a file without a
// single CR, say, or one grown sparse), go through with flat memory: they are
// compared and copied in pieces, never held whole.
TEST(DeletePlayer, PurgeMemoryStaysFlatWhateverTheLineLength) {
  if (UnderAsan) GTEST_SKIP() << "the sanitizer's quarantine keeps freed blocks resident";
  EditorHarness e;
  const size_t longLine = 48u << 20;
  const std::string head = CrLf({"Bob", "Ann", " 1 "});
  {
    // Zero bytes, left sparse: a dropped text line, CR LF, a kept last line
    // that ends with the file.
    std::ofstream out(e.dir.path() / "messages.dat", std::ios::binary);
    out << head;
    out.seekp(static_cast<std::streamoff>(head.size() + longLine));
    out << "\r\nBob";
    out.seekp(static_cast<std::streamoff>(head.size() + 2 * longLine + 5));
    out << "z";
  }
  const long growthKb = PurgeGrowthKb(e, "Bob");
  ASSERT_GE(growthKb, 0) << "the purge failed in the child";
  EXPECT_LT(growthKb, 8 * 1024) << "peak grew by " << growthKb << " KB on lines of " << (longLine >> 20) << " MB";
  const fs::path file = e.dir.path() / "messages.dat";
  EXPECT_EQ(fs::file_size(file), 3 + longLine + 1 + 2);
  std::ifstream in(file, std::ios::binary);
  std::string start(3, '\0'), end(3, '\0');
  in.read(start.data(), 3);
  in.seekg(-3, std::ios::end);
  in.read(end.data(), 3);
  EXPECT_EQ(start, "Bob");
  EXPECT_EQ(end, std::string("z\r\n"));
}

}  // namespace
}  // namespace velk::test
