// The save beside running game nodes, played by stand-ins in this process:
// threads that hold the game's files open and write the way a DOS program
// does (in place through one handle, truncate and rewrite, append), and
// writes made from a signal handler at a chosen system call. Every write is
// counted and looked for afterwards.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "backup/backup_run.h"
#include "backup/restore.h"
#include "backup/scoped_fd.h"
#include "base/fatal_error.h"
#include "commands/commands.h"
#include "recordfile/syscalls.h"
#include "roster/message_file.h"
#include "roster/player_file.h"
#include "save/save.h"
#include "shell/startup.h"
#include "support/test_support.h"

namespace velk::test {
namespace {

using namespace std::chrono_literals;

// Lines per player in player.dat: four texts and 17 numbers.
constexpr int LinesPerPlayer = PlayerTextFields + PlayerStatFields;

std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < bytes.size();) {
    const size_t end = bytes.find("\r\n", at);
    if (end == std::string::npos) break;
    lines.push_back(bytes.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

// The index in Lines() of a stat field of the player on file row `row`.
size_t StatLine(int row, int field) {
  return 1 + static_cast<size_t>((row - 1) * LinesPerPlayer + PlayerTextFields + field - 1);
}

// Four players, Ann, Bob, Cid and Dee, and a message file with one message
// to each: the form the writers give.
void MakeGame(Harness& h) {
  PlayerRoster& r = h.program.roster;
  r.Reset(4);
  const char* names[] = {"", "Ann", "Bob", "Cid", "Dee"};
  for (int p = 1; p <= 4; ++p) {
    r.playerText[p] = {"", std::string(names[p]) + " Real", names[p], "Stick", "Rags"};
    for (int f = 1; f <= PlayerStatFields; ++f) r.playerStats[p][f] = f;
    r.playerStats[p][StatusFlags] = 0;
    r.playerStats[p][BankPebbles] = 0;
  }
  SaveRoster(h.program);
  std::string messages;
  for (int p = 1; p <= 4; ++p) messages += CrLf({names[p], "Ann", " 1 ", std::string("hi ") + names[p]});
  WriteBytes(h.File("messages.dat"), messages);
}

struct NodesHarness : Harness {
  NodesHarness() {
    MakeGame(*this);
    LoadRoster(program);
    program.flags.changesPending = program.flags.playersDirty = 1;
  }
  int Stat(const std::string& file, int row, int field) const {
    return std::stoi(Lines(ReadBytes(File(file)))[StatLine(row, field)]);
  }
};

// A node: player.dat held open from the start, one player's BankPebbles
// counted up by one at each write, read and written back whole through the
// handle: in place (write, then cut to length) or as a rewrite (cut to
// nothing first). The game's own writes do not overlap each other.
struct Node {
  int fd;
  int row;
  bool rewrite;
  int writes = 0;
};

std::mutex nodeWrites;

void WriteThrough(Node& n) {
  std::lock_guard<std::mutex> lock(nodeWrites);
  std::string bytes(1 << 16, '\0');
  const ssize_t got = pread(n.fd, bytes.data(), bytes.size(), 0);
  ASSERT_GT(got, 0);
  bytes.resize(static_cast<size_t>(got));
  std::vector<std::string> lines = Lines(bytes);
  std::string& counter = lines[StatLine(n.row, BankPebbles)];
  counter = " " + std::to_string(std::stoi(counter) + 1) + " ";
  const std::string out = Joined(lines);
  if (n.rewrite) {
    ASSERT_EQ(ftruncate(n.fd, 0), 0);
  }
  ASSERT_EQ(pwrite(n.fd, out.data(), out.size(), 0), static_cast<ssize_t>(out.size()));
  if (!n.rewrite) {
    ASSERT_EQ(ftruncate(n.fd, static_cast<off_t>(out.size())), 0);
  }
  ++n.writes;
}

// The messages a node appends are numbered: "Ann", "Node", " 1 ", "#N".
std::string Message(int n) { return CrLf({"Ann", "Node", " 1 ", "#" + std::to_string(n)}); }

// The numbers of the node's messages in `bytes`, in order.
std::vector<int> NodeMessages(const std::string& bytes) {
  std::vector<int> found;
  for (const std::string& line : Lines(bytes))
    if (line.size() > 1 && line[0] == '#') found.push_back(std::stoi(line.substr(1)));
  return found;
}

// The figures of one scenario, for the record.
void Figures(const std::string& scenario, int writes, int missing, int asked, size_t reported) {
  std::printf("[ figures  ] %s: writes %d, missing %d, asked %d, reported %zu\n", scenario.c_str(), writes, missing,
              asked, reported);
  testing::Test::RecordProperty(scenario, std::to_string(writes) + " writes, " + std::to_string(missing) +
                                              " missing, " + std::to_string(asked) + " asked, " +
                                              std::to_string(reported) + " reported");
}

std::string AllShown(const Harness& h) {
  std::string all;
  for (const Screen& s : h.log.shown)
    for (int r = 1; r <= ScreenRows; ++r) all += Trimmed(s, r) + "\n";
  return all;
}

// Writes from a signal handler, at a chosen system call of the save: what
// a node does in the moment between the save's last read and its rename.
struct InHandler {
  static inline int fd = -1;
  static inline const std::string* bytes = nullptr;
  static inline bool append = false;
  static void Write(int) {
    if (append) {
      (void)!write(fd, bytes->data(), bytes->size());
    } else {
      (void)!pwrite(fd, bytes->data(), bytes->size(), 0);
      (void)!ftruncate(fd, static_cast<off_t>(bytes->size()));
    }
  }
};

struct HandlerAt {
  struct sigaction old {};
  HandlerAt(sys::Call call, int fd, const std::string& bytes, bool append) {
    InHandler::fd = fd;
    InHandler::bytes = &bytes;
    InHandler::append = append;
    struct sigaction action {};
    action.sa_handler = InHandler::Write;
    sigaction(SIGUSR1, &action, &old);
    sys::ArmFault({call, 1, 0, true, SIGUSR1});
  }
  ~HandlerAt() {
    sys::DisarmFaults();
    sigaction(SIGUSR1, &old, nullptr);
  }
};

// A node writes through the handle it opened before the save, just before
// the save's rename: its write lands in the file replaced. It is merged into
// the new file and said so; for messages.dat, the message appended is added
// to the new file after the purge, as the purge adds the appends it meets,
// without a word. Nothing is left only in the old file.
TEST(BesideNodes, AWriteIntoTheReplacedFileIsMergedIn) {
  {
    NodesHarness h;
    h.program.roster.playerText[1][Alias] = "Annie";
    std::vector<std::string> lines = Lines(ReadBytes(h.File("player.dat")));
    lines[StatLine(2, Experience)] = " 91 ";
    const std::string nodeWrite = Joined(lines);
    const int fd = open(h.File("player.dat").c_str(), O_RDWR);
    h.keys.Type("x");
    {
      HandlerAt at(sys::Call::Rename, fd, nodeWrite, false);
      SaveAll(h.program);
    }
    close(fd);
    EXPECT_EQ(h.Stat("player.dat", 2, Experience), 91);
    EXPECT_NE(ReadBytes(h.File("player.dat")).find("Annie"), std::string::npos);
    EXPECT_NE(AllShown(h).find("player.dat, written to after it was replaced: merged (1 changed there)."),
              std::string::npos)
        << AllShown(h);
    Figures("in place, between the last read and the rename", 1, h.Stat("player.dat", 2, Experience) == 91 ? 0 : 1, 0,
            0);
  }
  // Also where messages.dat is the sysop's own link: the messages go where
  // it leads.
  for (const bool link : {false, true}) {
    SCOPED_TRACE(link ? "through a link" : "a plain file");
    NodesHarness h;
    if (link) {
      fs::create_directory(h.File("store"));
      fs::rename(h.File("messages.dat"), h.File("store/messages.dat"));
      fs::create_symlink("store/messages.dat", h.File("messages.dat"));
    }
    const int fd = open(h.File("messages.dat").c_str(), O_WRONLY | O_APPEND);
    const std::string appended = Message(1);
    {
      HandlerAt at(sys::Call::Rename, fd, appended, true);
      EXPECT_EQ(PurgePlayerMessages(h.program, {"Bob"}), std::vector<std::string>{}) << "added without a word";
    }
    close(fd);
    EXPECT_EQ(fs::is_symlink(h.File("messages.dat")), link);
    EXPECT_EQ(
        ReadBytes(h.File("messages.dat")),
        CrLf({"Ann", "Ann", " 1 ", "hi Ann", "Cid", "Ann", " 1 ", "hi Cid", "Dee", "Ann", " 1 ", "hi Dee"}) + appended);
    if (!link)
      Figures("append to messages.dat, between the purge's last look and the rename", 1,
              NodeMessages(ReadBytes(h.File("messages.dat"))).size() == 1 ? 0 : 1, 0, 0);
  }
}

// What a node does from a signal handler, `left` more times.
struct Step {
  static inline fs::path file, renamed;
  static inline int left = 0, made = 0;
  static void Increment(int) {
    if (left == 0) return;
    --left;
    Node n{open(file.c_str(), O_RDWR), 2, false};
    WriteThrough(n);
    close(n.fd);
    ++made;
  }
  static void RenameIn(int) {
    if (left == 0) return;
    --left;
    if (rename(renamed.c_str(), file.c_str()) == 0) ++made;
  }
};

// A node that changes player.dat in the moment between the save's read and
// its rename, at the save's first flushes to disk: by incrementing its
// counter through a fresh open (read, add one, write back), twice; or by
// renaming a file of its own in over it, as a tool that writes the way the
// editor does. The save's last look, right before its rename, sees the
// change and merges it first: no step is lost.
TEST(BesideNodes, AChangeBeforeTheRenameIsMergedBeforeIt) {
  struct Case {
    const char* name;
    void (*handler)(int);
    int steps;
  };
  const Case cases[] = {{"two increments through a fresh open", Step::Increment, 2},
                        {"a file renamed in", Step::RenameIn, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NodesHarness h;
    h.program.roster.playerText[1][Alias] = "Annie";
    Step::file = h.File("player.dat");
    Step::renamed = h.File("player.new");
    std::vector<std::string> lines = Lines(ReadBytes(h.File("player.dat")));
    lines[StatLine(2, BankPebbles)] = " 1 ";
    WriteBytes(Step::renamed, Joined(lines));
    Step::left = c.steps;
    Step::made = 0;
    struct sigaction action {
    }, old{};
    action.sa_handler = c.handler;
    sigaction(SIGUSR1, &action, &old);
    sys::ArmFault({sys::Call::Fsync, 1, 0, false, SIGUSR1});
    h.keys.Type("x");
    SaveAll(h.program);
    sys::DisarmFaults();
    sigaction(SIGUSR1, &old, nullptr);
    EXPECT_EQ(Step::made, c.steps);
    EXPECT_EQ(h.Stat("player.dat", 2, BankPebbles), c.steps);
    EXPECT_NE(ReadBytes(h.File("player.dat")).find("Annie"), std::string::npos);
    Figures(std::string("changed before the rename: ") + c.name, Step::made,
            Step::made - h.Stat("player.dat", 2, BankPebbles), 0, 0);
  }
}

// A node that opens player.dat after the save looked for holders and
// before its rename (at the save's first flush to disk) is found right
// after the rename: it is named, and what it writes into the file replaced
// is taken in, at once and at every later save.
TEST(BesideNodes, ANodeOpeningWhileTheSaveWritesIsNamedAndMerged) {
  NodesHarness h;
  static int nodeFd = -1;
  static fs::path file;
  nodeFd = -1;
  file = h.File("player.dat");
  h.program.platform.holders = HolderOfDescriptor(nodeFd);
  struct sigaction action {
  }, old{};
  action.sa_handler = [](int) {
    if (nodeFd < 0) nodeFd = open(file.c_str(), O_RDWR);
  };
  sigaction(SIGUSR1, &action, &old);
  sys::ArmFault({sys::Call::Fsync, 1, 0, true, SIGUSR1});
  h.program.roster.playerText[1][Alias] = "Annie";
  h.keys.Type("x");
  SaveAll(h.program);
  sys::DisarmFaults();
  sigaction(SIGUSR1, &old, nullptr);
  ASSERT_GE(nodeFd, 0);
  EXPECT_NE(AllShown(h).find("4711 dosbox opened player.dat during the save: its writes there are taken in."),
            std::string::npos)
      << AllShown(h);
  Node node{nodeFd, 2, false};
  WriteThrough(node);
  h.keys.Type("yx");  // the node holds the file: saved all the same
  SaveAll(h.program);
  close(nodeFd);
  EXPECT_EQ(h.Stat("player.dat", 2, BankPebbles), 1);
  EXPECT_NE(ReadBytes(h.File("player.dat")).find("Annie"), std::string::npos);
}

// A session that saves again and again while one node holds the first
// player.dat from the start and writes into it before each save: every
// write reaches the live file, however many saves; the files replaced that
// no one holds are let go, so the editor's descriptors do not pile up.
TEST(BesideNodes, ANodeHoldingTheFirstFileIsMergedAtEverySave) {
  NodesHarness h;
  int nodeFd = open(h.File("player.dat").c_str(), O_RDWR);
  h.program.platform.holders = HolderOfDescriptor(nodeFd);
  Node node{nodeFd, 2, false};
  constexpr int Saves = 40;
  for (int save = 1; save <= Saves; ++save) {
    WriteThrough(node);
    h.program.roster.playerStats[1][Experience] = save;
    h.keys.Type("yxx");  // saved all the same; a key after each report
    SaveAll(h.program);
    ASSERT_EQ(h.Stat("player.dat", 2, BankPebbles), save) << "save " << save;
    ASSERT_EQ(h.Stat("player.dat", 1, Experience), save);
  }
  EXPECT_LE(h.program.replacedFiles["player.dat"].size(), 2u) << "the first file, and the one replaced last";
  close(nodeFd);
  Figures("one node holding the first file over 40 saves", node.writes,
          node.writes - h.Stat("player.dat", 2, BankPebbles), Saves, 0);
}

// A write into the replaced file to a value the sysop changed too is asked
// about like any change on disk: Enter keeps the sysop's, N the node's.
TEST(BesideNodes, ALateWriteToAValueTheSysopChangedIsAsked) {
  for (const bool keepOurs : {true, false}) {
    SCOPED_TRACE(keepOurs ? "Enter" : "N");
    NodesHarness h;
    h.program.roster.playerStats[2][Experience] = 7;
    std::vector<std::string> lines = Lines(ReadBytes(h.File("player.dat")));
    lines[StatLine(2, Experience)] = " 91 ";
    const std::string nodeWrite = Joined(lines);
    const int fd = open(h.File("player.dat").c_str(), O_RDWR);
    h.keys.Type(keepOurs ? "\rx" : "nx");
    {
      HandlerAt at(sys::Call::Rename, fd, nodeWrite, false);
      SaveAll(h.program);
    }
    close(fd);
    EXPECT_EQ(h.keys.Remaining(), 0u);
    EXPECT_NE(AllShown(h).find("Changed here and on disk: Bob Real, Experience\nYours 7, on disk 91."),
              std::string::npos)
        << AllShown(h);
    EXPECT_EQ(h.Stat("player.dat", 2, Experience), keepOurs ? 7 : 91);
    if (keepOurs) Figures("in place, to a value the sysop changed too", 1, 0, 1, 0);
  }
}

// The conflict question's sides. One node holds the file the first save
// replaced, another the one it wrote. The second node's write of Cid's
// Experience is taken in first, from the live file; then the first node's
// write of the same value arrives, late, into the older file: both are the
// game's, so nothing is asked and the late write stands. The first node's
// write of Bob's Experience, which the sysop changed, is asked about, with
// the sysop's value as "Yours".
TEST(BesideNodes, OnlyTheSysopsOwnEditIsOfferedAsYours) {
  for (const bool keepOurs : {true, false}) {
    SCOPED_TRACE(keepOurs ? "Enter" : "N");
    NodesHarness h;
    const int first = open(h.File("player.dat").c_str(), O_RDWR);
    h.program.roster.playerStats[2][Experience] = 7;
    SaveAll(h.program);
    const int second = open(h.File("player.dat").c_str(), O_RDWR);
    auto write = [](int fd, const std::vector<std::pair<int, int>>& rowValues) {
      std::string bytes(1 << 16, '\0');
      bytes.resize(static_cast<size_t>(pread(fd, bytes.data(), bytes.size(), 0)));
      std::vector<std::string> lines = Lines(bytes);
      for (const auto& [row, value] : rowValues) lines[StatLine(row, Experience)] = " " + std::to_string(value) + " ";
      const std::string out = Joined(lines);
      ASSERT_EQ(pwrite(fd, out.data(), out.size(), 0), static_cast<ssize_t>(out.size()));
      ASSERT_EQ(ftruncate(fd, static_cast<off_t>(out.size())), 0);
    };
    write(second, {{3, 66}});
    write(first, {{2, 91}, {3, 55}});
    h.keys.Type(keepOurs ? "\rx" : "nx");
    SaveAll(h.program);
    close(first);
    close(second);
    EXPECT_EQ(h.keys.Remaining(), 0u);
    const std::string shown = AllShown(h);
    EXPECT_NE(shown.find("Changed here and on disk: Bob Real, Experience\nYours 7, on disk 91."), std::string::npos)
        << shown;
    EXPECT_EQ(shown.find("Cid Real"), std::string::npos) << shown;
    EXPECT_EQ(h.Stat("player.dat", 2, Experience), keepOurs ? 7 : 91);
    EXPECT_EQ(h.Stat("player.dat", 3, Experience), 55);
  }
}

// A message to a deleted player appended into the replaced file goes
// through the same filter: it is not added.
TEST(BesideNodes, AMessageAppendedLateToADeletedPlayerIsPurgedToo) {
  NodesHarness h;
  const int fd = open(h.File("messages.dat").c_str(), O_WRONLY | O_APPEND);
  const std::string appended = CrLf({"Bob", "Ann", " 1 ", "late for Bob"}) + Message(1);
  {
    HandlerAt at(sys::Call::Rename, fd, appended, true);
    PurgePlayerMessages(h.program, {"Bob"});
  }
  close(fd);
  const std::string now = ReadBytes(h.File("messages.dat"));
  EXPECT_EQ(now.find("late for Bob"), std::string::npos);
  EXPECT_EQ(NodeMessages(now), std::vector<int>{1});
}

// A node truncates player.dat and writes it again, and pauses half-way.
// Start-up and the save read it again until it can be read: the start-up
// does not stop with error 62, the save merges the node's completed write
// instead of writing the roster read at start-up over it.
TEST(BesideNodes, ARewritePausedHalfWayIsWaitedFor) {
  for (const bool atStartUp : {true, false}) {
    SCOPED_TRACE(atStartUp ? "at start-up" : "at the save");
    NodesHarness h;
    h.program.platform.patience = SteadyPatience;
    std::vector<std::string> lines = Lines(ReadBytes(h.File("player.dat")));
    lines[StatLine(2, Experience)] = " 90 ";
    WriteBytes(h.File("player.dat"), Joined(lines));  // a write the node completed
    if (!atStartUp) LoadRoster(h.program);
    lines[StatLine(2, Experience)] = " 91 ";
    const std::string full = Joined(lines);
    const int fd = open(h.File("player.dat").c_str(), O_WRONLY | O_TRUNC);
    ASSERT_EQ(write(fd, full.data(), full.size() / 2), static_cast<ssize_t>(full.size() / 2));
    std::thread node([&] {
      std::this_thread::sleep_for(300ms);
      (void)!write(fd, full.data() + full.size() / 2, full.size() - full.size() / 2);
    });
    const auto start = std::chrono::steady_clock::now();
    if (atStartUp) {
      EXPECT_NO_THROW(LoadRoster(h.program));
      EXPECT_EQ(h.program.roster.playerStats[2][Experience], 91);
    } else {
      h.program.roster.playerText[1][Alias] = "Annie";
      h.keys.Type("x");
      SaveAll(h.program);
      EXPECT_EQ(h.Stat("player.dat", 2, Experience), 91) << "not reverted";
      EXPECT_NE(ReadBytes(h.File("player.dat")).find("Annie"), std::string::npos);
      EXPECT_NE(AllShown(h).find("player.dat had changed on disk: merged with your changes (1 changed there)."),
                std::string::npos);
      EXPECT_EQ(AllShown(h).find("cannot be read"), std::string::npos);
    }
    EXPECT_GE(std::chrono::steady_clock::now() - start, 250ms);
    node.join();
    close(fd);
  }
}

// The settings files start-up only reads are waited for the same way: a
// computer players' file cut short for a moment does not stop it.
TEST(BesideNodes, ASettingsFileCutShortAtStartUpIsWaitedFor) {
  NodesHarness h;
  h.program.platform.patience = SteadyPatience;
  const std::string full = CrLf({"Ann", "Bob", "Cid"});
  const int fd = open(h.File("compplay.dat").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_EQ(write(fd, full.data(), 5), 5);
  std::thread node([&] {
    std::this_thread::sleep_for(200ms);
    (void)!write(fd, full.data() + 5, full.size() - 5);
  });
  EXPECT_NO_THROW(LoadSettings(h.program));
  EXPECT_EQ(h.program.settings.compPlayNames[3], "Cid");
  node.join();
  close(fd);
}

// Four nodes rewriting player.dat every 30 ms (truncate, half, a
// millisecond's pause, the rest): twelve start-ups beside them all load the
// roster whole, none stops with error 62.
TEST(BesideNodes, StartUpBesideRewritingNodesDoesNotStop) {
  NodesHarness game;
  const std::string full = ReadBytes(game.File("player.dat"));
  std::atomic<bool> stop = false;
  std::vector<std::thread> nodes;
  for (int n = 0; n < 4; ++n)
    nodes.emplace_back([&] {
      while (!stop) {
        const int fd = open(game.File("player.dat").c_str(), O_WRONLY | O_TRUNC);
        (void)!write(fd, full.data(), full.size() / 2);
        std::this_thread::sleep_for(1ms);
        (void)!write(fd, full.data() + full.size() / 2, full.size() - full.size() / 2);
        close(fd);
        std::this_thread::sleep_for(30ms);
      }
    });
  int stopped = 0;
  for (int attempt = 0; attempt < 12; ++attempt) {
    Harness h(game.base);
    h.program.platform.patience = SteadyPatience;
    try {
      LoadRoster(h.program);
      EXPECT_EQ(h.program.roster.playerCount, 4);
    } catch (const FatalError&) {
      ++stopped;
    }
    std::this_thread::sleep_for(17ms);
  }
  stop = true;
  for (std::thread& t : nodes) t.join();
  EXPECT_EQ(stopped, 0);
  std::printf("[ figures  ] start-up beside four nodes rewriting every 30 ms: 12 start-ups, %d stopped\n", stopped);
}

// A node that stays paused past the patience: the sysop is asked and writes
// over it. When the node completes its write later, into the file it holds
// open, the next save merges that write against the roster the editor had
// when it wrote over the file: the node's change arrives, the sysop's stays.
TEST(BesideNodes, AWriteCompletedAfterTheOverwriteIsMergedAtTheNextSave) {
  NodesHarness h;
  h.program.platform.patience = 100ms;
  std::vector<std::string> lines = Lines(ReadBytes(h.File("player.dat")));
  lines[StatLine(2, Experience)] = " 91 ";
  const std::string full = Joined(lines);
  const int fd = open(h.File("player.dat").c_str(), O_WRONLY | O_TRUNC);
  ASSERT_EQ(write(fd, full.data(), full.size() / 2), static_cast<ssize_t>(full.size() / 2));
  h.program.roster.playerText[1][Alias] = "Annie";
  h.keys.Type("yx");
  SaveAll(h.program);
  EXPECT_NE(AllShown(h).find("player.dat on disk could not be read (Error 62): yours written over it."),
            std::string::npos);
  EXPECT_EQ(h.Stat("player.dat", 2, Experience), Experience);
  ASSERT_EQ(write(fd, full.data() + full.size() / 2, full.size() - full.size() / 2),
            static_cast<ssize_t>(full.size() - full.size() / 2));
  close(fd);
  h.keys.Type("x");
  SaveAll(h.program);
  EXPECT_EQ(h.Stat("player.dat", 2, Experience), 91);
  EXPECT_NE(ReadBytes(h.File("player.dat")).find("Annie"), std::string::npos);
}

// A node that never stops writing into the file replaced: after a bounded
// number of writes the save stops, and says which velkbak run holds the
// old file as it was then, with the node's writes so far. The file stays
// held: the next save takes in every write the node made.
TEST(BesideNodes, ANodeThatWritesOnIsReportedWithItsRun) {
  NodesHarness h;
  h.program.platform.backups = std::make_shared<BackupRun>("20261222-120000");
  Node node{open(h.File("player.dat").c_str(), O_RDWR), 2, false};
  struct sigaction action {
  }, old{};
  static Node* writer = nullptr;
  writer = &node;
  // At every read of the save's: the node has written again.
  action.sa_handler = [](int) { WriteThrough(*writer); };
  sigaction(SIGUSR1, &action, &old);
  sys::ArmFault({sys::Call::Read, 1, 0, false, SIGUSR1});
  h.keys.Type("x");
  SaveAll(h.program);
  sys::DisarmFaults();
  sigaction(SIGUSR1, &old, nullptr);
  const std::string shown = AllShown(h);
  const size_t at = shown.find(
      "player.dat: the game went on writing into the file replaced;\n"
      "those writes are kept in velkbak/");
  ASSERT_NE(at, std::string::npos) << shown;
  const std::string where = shown.substr(shown.find("velkbak/", at));
  const fs::path kept = h.base / where.substr(0, where.find(".\n"));
  ASSERT_TRUE(fs::exists(kept)) << kept;
  const int inRun = std::stoi(Lines(ReadBytes(kept))[StatLine(2, BankPebbles)]);
  EXPECT_GT(inRun, h.Stat("player.dat", 2, BankPebbles)) << "the run holds what the live file lacks";
  EXPECT_LE(inRun, node.writes);
  const int writes = node.writes;
  h.keys.Type("x");
  SaveAll(h.program);
  close(node.fd);
  EXPECT_EQ(h.Stat("player.dat", 2, BankPebbles), writes);
  Figures("a node writing into the replaced file at every read", writes, writes - h.Stat("player.dat", 2, BankPebbles),
          0, 1);
}

// A node writes on into the file a save replaced, and the next save takes
// its writes in: the run kept before the first save still holds the file
// as it was, matches its manifest, and restore puts it back byte for byte.
TEST(BesideNodes, LateWritesLeaveThePreSaveRunAsItWas) {
  constexpr const char* Run = "20261222-120000";
  NodesHarness h;
  h.program.platform.backups = std::make_shared<BackupRun>(Run);
  const std::string before = ReadBytes(h.File("player.dat"));
  Node node{open(h.File("player.dat").c_str(), O_RDWR), 2, false};
  h.program.roster.playerText[1][Alias] = "Annie";
  SaveAll(h.program);
  for (int i = 0; i < 3; ++i) WriteThrough(node);
  h.keys.Type("x");
  SaveAll(h.program);
  close(node.fd);
  EXPECT_EQ(h.Stat("player.dat", 2, BankPebbles), 3);
  EXPECT_EQ(ReadBytes(h.base / "velkbak" / Run / "player.dat"), before);
  h.program.platform.backups.reset();  // the editor ends: its run is complete
  BackupRun keep("20261222-130000");
  std::istringstream in;
  std::ostringstream out, err;
  ASSERT_EQ(RestoreBackupRun(h.base, Run, true, in, out, err, keep, Platform{}), 0) << err.str();
  EXPECT_EQ(ReadBytes(h.File("player.dat")), before);
}

// The line of `shown` that starts with `start`, up to its end.
std::string LineFrom(const std::string& shown, const std::string& start) {
  const size_t at = shown.find(start);
  return at == std::string::npos ? "" : shown.substr(at, shown.find('\n', at) - at);
}

// A replaced file that no longer reads as the game's (bytes that do not
// parse, a size past the limit, no regular file) is not merged: what it
// holds stays in a run, the report names it and the run, and the live file
// keeps the sysop's edit and what an honest node wrote into another
// replaced file. Later saves neither fail because of it nor report it again
// while it stays as it is.
TEST(BesideNodes, AReplacedFileThatIsNotTheGamesIsKeptNotMerged) {
  const struct {
    const char* what;
    std::function<int(const fs::path&, int)> spoil;  // the held file to spoil, from the node's handle
    const char* why;
    uintmax_t kept;  // the size of what the run keeps of it; 0: nothing
  } cases[] = {
      {"bytes that do not parse",
       [](const fs::path&, int fd) {
         const std::string junk = "\x01\x02 not a roster \r\n";
         EXPECT_EQ(pwrite(fd, junk.data(), junk.size(), 0), static_cast<ssize_t>(junk.size()));
         EXPECT_EQ(ftruncate(fd, static_cast<off_t>(junk.size())), 0);
         return fd;
       },
       "not readable as a player file,", 18},
      {"past its size limit",
       [](const fs::path&, int fd) {
         EXPECT_EQ(ftruncate(fd, 17 << 20), 0);
         return fd;
       },
       "past its size limit of 16 MiB,", 17 << 20},
      {"no regular file",
       [](const fs::path& dir, int) {
         EXPECT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
         return open((dir / "fifo").c_str(), O_RDONLY | O_NONBLOCK);
       },
       "no longer a regular file,", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    NodesHarness h;
    h.program.platform.backups = std::make_shared<BackupRun>("20261222-120000");
    const int spoiled = open(h.File("player.dat").c_str(), O_RDWR);  // held from before the first save
    h.program.roster.playerText[1][Alias] = "Annie";
    SaveAll(h.program);
    Node honest{open(h.File("player.dat").c_str(), O_RDWR), 2, false};  // opened after it
    h.program.roster.playerText[3][WeaponName] = "Sword";
    SaveAll(h.program);
    const int held = c.spoil(h.base, spoiled);
    if (held != spoiled) {
      // Found held, as a file an earlier run replaced may be.
      h.program.replacedFiles["player.dat"].push_back(
          ReplacedFile{HeldFile(held, h.File("player.dat")), "", KnownFile{true, ""}, {}});
      close(held);
    }
    WriteThrough(honest);
    h.keys.Type("x");
    ASSERT_NO_THROW(SaveAll(h.program));
    const std::string shown = AllShown(h);
    EXPECT_NE(shown.find(std::string("player.dat, written to after it was replaced: ") + c.why), std::string::npos)
        << shown;
    EXPECT_EQ(h.Stat("player.dat", 2, BankPebbles), 1);
    const std::string live = ReadBytes(h.File("player.dat"));
    EXPECT_NE(live.find("Annie"), std::string::npos);
    EXPECT_NE(live.find("Sword"), std::string::npos);
    const std::string where = LineFrom(shown, "kept in velkbak/");
    if (c.kept) {
      ASSERT_FALSE(where.empty()) << shown;
      const fs::path run = h.base / where.substr(8, where.size() - 9);
      EXPECT_EQ(fs::file_size(run / "player.dat"), c.kept);
      ScopedFd folder(OpenRunFolderOf(ScopedFd(OpenBackupFolder(h.base)).get(), run.filename().string()));
      EXPECT_EQ(WhyNotToRestore(folder.get(), run.filename().string()), "");
    } else {
      EXPECT_NE(shown.find("not merged, and nothing of it is kept."), std::string::npos) << shown;
    }
    const size_t screens = h.log.shown.size();
    h.program.roster.playerText[4][WeaponName] = "Axe";
    ASSERT_NO_THROW(SaveAll(h.program));
    EXPECT_EQ(AllShown(h).find("written to after it was replaced", shown.size()), std::string::npos)
        << "reported once: " << h.log.shown.size() - screens << " screens since";
    EXPECT_NE(ReadBytes(h.File("player.dat")).find("Axe"), std::string::npos);
    close(spoiled);
    close(honest.fd);
  }
}

// One to four nodes, each holding player.dat open from before the first
// save and counting its own player up, one rewriting the whole file, and a
// node appending to messages.dat, while the editor saves twice (the first
// save with a deletion, so the purge runs). After the nodes end, a last save
// (the sysop quitting) takes in what they wrote since: every write and
// every message is in the live file, none asked about.
TEST(BesideNodes, NodesWritingWhileTheEditorSavesTwiceLoseNothing) {
  for (int nodes = 1; nodes <= 4; ++nodes) {
    SCOPED_TRACE(std::to_string(nodes) + " nodes");
    NodesHarness h;
    h.program.platform.patience = SteadyPatience;
    h.program.platform.backups = std::make_shared<BackupRun>("20261222-120000");
    std::vector<Node> players;
    for (int n = 1; n <= std::min(nodes, 3); ++n)
      players.push_back({open(h.File("player.dat").c_str(), O_RDWR), n, n == 2});
    std::atomic<bool> stop = false;
    std::atomic<int> appended = 0;
    std::vector<std::thread> threads;
    for (Node& n : players)
      threads.emplace_back([&] {
        while (!stop) {
          WriteThrough(n);
          std::this_thread::sleep_for(7ms);
        }
      });
    const int messages = nodes == 4 ? open(h.File("messages.dat").c_str(), O_WRONLY | O_APPEND) : -1;
    if (messages >= 0)
      threads.emplace_back([&] {
        while (!stop) {
          const std::string m = Message(appended + 1);
          if (write(messages, m.data(), m.size()) == static_cast<ssize_t>(m.size())) ++appended;
          std::this_thread::sleep_for(3ms);
        }
      });
    // Dee is deleted, so the first save purges; the sysop edits Ann's alias.
    PlayerRoster& r = h.program.roster;
    r.deleted.push_back({4, "Dee"});
    r.RemovePlayer(4);
    r.playerText[1][Alias] = "Annie";
    std::this_thread::sleep_for(150ms);
    h.keys.Type("xxx");
    SaveAll(h.program);
    r.playerText[1][WeaponName] = "Sword";
    std::this_thread::sleep_for(150ms);
    SaveAll(h.program);
    std::this_thread::sleep_for(150ms);
    stop = true;
    for (std::thread& t : threads) t.join();
    int writes = appended, missing = 0;
    for (const Node& n : players) {
      writes += n.writes;
      missing += n.writes - h.Stat("player.dat", n.row, BankPebbles);
    }
    const int before = missing;  // written after the second save, so far only in the old file
    SaveAll(h.program);
    missing = 0;
    for (const Node& n : players) {
      EXPECT_EQ(h.Stat("player.dat", n.row, BankPebbles), n.writes) << "node of row " << n.row;
      missing += n.writes - h.Stat("player.dat", n.row, BankPebbles);
    }
    const std::string live = ReadBytes(h.File("player.dat"));
    EXPECT_NE(live.find("Annie"), std::string::npos);
    EXPECT_NE(live.find("Sword"), std::string::npos);
    EXPECT_EQ(live.find("Dee Real"), std::string::npos);
    const std::string shown = AllShown(h);
    EXPECT_EQ(shown.find("Keep yours?"), std::string::npos) << "nothing asked";
    // A save that meets a node writing again in every one of its rounds
    // (on a slow machine) leaves the rest to velkbak and says so; the next
    // save takes those writes in all the same, from what it had merged.
    size_t reported = 0;
    for (size_t at = shown.find("kept in velkbak"); at != std::string::npos; at = shown.find("kept in velkbak", at + 1))
      ++reported;
    if (messages >= 0) {
      close(messages);
      // Each message once, in the order appended; Dee's message purged.
      const std::string live = ReadBytes(h.File("messages.dat"));
      const std::vector<int> got = NodeMessages(live);
      std::vector<int> all(static_cast<size_t>(appended.load()));
      for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i) + 1;
      EXPECT_EQ(got, all) << shown;
      EXPECT_EQ(live.find("hi Dee"), std::string::npos);
      missing += appended - static_cast<int>(got.size());
    }
    for (const Node& n : players) close(n.fd);
    // Every run the saves kept, the one before the first save included,
    // still matches its manifest after all those late writes.
    ScopedFd backups(OpenBackupFolder(h.base));
    const std::vector<std::string> runs = RunNames(backups.get());
    size_t restorable = 0;
    for (const std::string& run : runs) {
      ScopedFd folder(OpenRunFolderOf(backups.get(), run));
      EXPECT_EQ(WhyNotToRestore(folder.get(), run), "") << run;
      restorable += WhyNotToRestore(folder.get(), run).empty() ? 1 : 0;
    }
    EXPECT_FALSE(runs.empty());
    std::printf("[ figures  ] %d nodes: %zu runs kept, %zu restorable\n", nodes, runs.size(), restorable);
    Figures(std::to_string(nodes) + " nodes, two saves while they write, one after", writes, missing, 0, reported);
    std::printf("[ figures  ] %d nodes: %d roster writes came after the second save (caught by the last)\n", nodes,
                before);
  }
}

// Four nodes that rewrite their own counter in place every 3 ms the way a
// DOS program does (open, seek, write, close: each write goes to whatever
// file the name leads to then), while the editor saves three times beside
// a holder scan as slow as on a machine with thousands of processes. After
// the nodes end, a last save: every node's last count is in the live file.
// A node's write that lands in the file replaced (its open came before the
// rename, its write after) is taken in, and its next write into the live
// file then meets it as a value changed on both sides: the question is
// answered with the disk's value, N, and counted.
TEST(BesideNodes, FreshOpenNodesBesideASlowScanLoseNothing) {
  NodesHarness h;
  h.program.platform.patience = SteadyPatience;
  h.program.platform.holders = [](const std::vector<WatchedFile>&) {
    std::this_thread::sleep_for(250ms);
    return std::vector<FileHolder>{};
  };
  const std::string bytes = ReadBytes(h.File("player.dat"));
  std::vector<std::string> lines = Lines(bytes);
  // Each counter five digits wide, so a node's write keeps the file's size.
  for (int row = 1; row <= 4; ++row) lines[StatLine(row, BankPebbles)] = " 10000 ";
  WriteBytes(h.File("player.dat"), Joined(lines));
  LoadRoster(h.program);
  std::atomic<bool> stop = false;
  std::vector<int> counts(4, 10000);
  std::vector<std::thread> threads;
  for (int row = 1; row <= 4; ++row) {
    // Where the counter's digits stand: the lines before it, CR LF each.
    size_t at = 0;
    for (size_t i = 0; i < StatLine(row, BankPebbles); ++i) at += lines[i].size() + 2;
    threads.emplace_back([&, row, at] {
      while (!stop) {
        const std::string digits = std::to_string(counts[row - 1] + 1);
        const int fd = open(h.File("player.dat").c_str(), O_WRONLY);
        if (fd >= 0 && pwrite(fd, digits.data(), 5, static_cast<off_t>(at + 1)) == 5) ++counts[row - 1];
        if (fd >= 0) close(fd);
        std::this_thread::sleep_for(3ms);
      }
    });
  }
  // The sysop's edits lie after every counter in the file, so the nodes'
  // offsets stay right whatever the saves write.
  for (int save = 1; save <= 3; ++save) {
    std::this_thread::sleep_for(100ms);
    h.program.roster.playerStats[4][PlayerStatFields] = 100 + save;
    h.keys.Type(std::string(20, 'n'));
    SaveAll(h.program);
  }
  stop = true;
  for (std::thread& t : threads) t.join();
  h.keys.Type(std::string(20, 'n'));
  SaveAll(h.program);
  int writes = 0, missing = 0;
  for (int row = 1; row <= 4; ++row) {
    writes += counts[row - 1] - 10000;
    missing += counts[row - 1] - h.Stat("player.dat", row, BankPebbles);
    EXPECT_EQ(h.Stat("player.dat", row, BankPebbles), counts[row - 1]) << "node of row " << row;
  }
  EXPECT_EQ(h.Stat("player.dat", 4, PlayerStatFields), 103);
  const std::string shown = AllShown(h);
  int asked = 0;
  for (size_t at = shown.find("Keep yours?"); at != std::string::npos; at = shown.find("Keep yours?", at + 1)) ++asked;
  Figures("four nodes rewriting in place through fresh opens, a 250 ms scan", writes, missing, asked, 0);
}

}  // namespace
}  // namespace velk::test
