// The link rule and the permission rule of data files, on a generic name:
// what may stand at a data file name, what is refused for reading and for
// writing, and what a new file takes from the one it replaces.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/fatal_error.h"
#include "hostile_util.h"
#include "record_test_util.h"
#include "recordfile/record_reader.h"
#include "recordfile/record_writer.h"
#include "recordfile/syscalls.h"

namespace velk::test {
namespace {

// A game directory and, outside it, the file an attacker would aim at.
struct Setting {
  TempDir game, outside;
  fs::path name = game.path() / "data.dat";
  fs::path victim = outside.path() / "victim";
  Setting() {
    WriteBytes(victim, "outside\r\n");
    chmod(victim.c_str(), 0644);
  }
};

struct Plant {
  const char* what;
  bool needsRoot;
  void (*make)(Setting&);
  int readError, writeError;  // 0: the plant is followed
  const char* refused;        // the entry an error names, below the outside dir ("" for the name)
};

const Plant Plants[] = {
    {"the user's link", false, [](Setting& s) { PlantLink(s.victim, s.name); }, 0, 0, ""},
    {"a chain of the user's links", false,
     [](Setting& s) {
       PlantLink("victim", s.outside.path() / "hop");
       PlantLink(s.outside.path() / "hop", s.name);
     },
     0, 0, ""},
    {"another user's link", true, [](Setting& s) { PlantLink(s.victim, s.name, OtherUser); }, 75, 75, ""},
    {"another user's link in the user's chain", true,
     [](Setting& s) {
       PlantLink("victim", s.outside.path() / "hop", OtherUser);
       PlantLink(s.outside.path() / "hop", s.name);
     },
     75, 75, "hop"},
    {"another user's dangling link", true, [](Setting& s) { PlantLink(s.outside.path() / "new", s.name, OtherUser); },
     75, 75, ""},
    {"a dangling link", false, [](Setting& s) { PlantLink(s.outside.path() / "new", s.name); }, 53, 75, ""},
    {"a link with a second name", false,
     [](Setting& s) {
       PlantLink(s.victim, s.outside.path() / "first");
       if (linkat(AT_FDCWD, (s.outside.path() / "first").c_str(), AT_FDCWD, s.name.c_str(), 0) != 0)
         throw std::runtime_error("linkat");
     },
     75, 75, ""},
    {"a FIFO", false, [](Setting& s) { mkfifo(s.name.c_str(), 0666); }, 53, 75, ""},
    {"a link to a FIFO", false,
     [](Setting& s) {
       mkfifo((s.outside.path() / "fifo").c_str(), 0666);
       PlantLink(s.outside.path() / "fifo", s.name);
     },
     53, 75, "fifo"},
    {"a directory", false, [](Setting& s) { fs::create_directory(s.name); }, 53, 75, ""},
    {"a link to a directory", false,
     [](Setting& s) {
       fs::create_directory(s.outside.path() / "sub");
       PlantLink(s.outside.path() / "sub", s.name);
     },
     53, 75, "sub"},
    {"a socket", false, [](Setting& s) { PlantSocket(s.name); }, 53, 75, ""},
    {"a link to a device", true,
     [](Setting& s) {
       if (mknod((s.outside.path() / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
         throw std::runtime_error("mknod");
       PlantLink(s.outside.path() / "null", s.name);
     },
     53, 75, "null"},
};

FatalError Caught(const std::function<void()>& action) {
  try {
    action();
  } catch (const FatalError& e) {
    return e;
  }
  return {};
}

TEST(LinkRule, WhatStandsAtADataFileNameIsFollowedOrRefused) {
  for (const Plant& plant : Plants) {
    SCOPED_TRACE(plant.what);
    if (plant.needsRoot && !IsRoot()) {
      std::cout << "[ skipped  ] " << plant.what << ": needs root\n";
      continue;
    }
    for (bool writing : {false, true}) {
      Setting s;
      plant.make(s);
      const EntryState planted = StateOf(s.name);
      const fs::path refused = *plant.refused ? s.outside.path() / plant.refused : s.name;
      const EntryState refusedBefore = StateOf(refused);
      const std::vector<std::string> outsideBefore = NamesIn(s.outside.path());
      std::string read;
      FatalError e = Caught([&] {
        if (writing) {
          RecordWriter w(s.game.path(), "DATA.DAT");
          w.WriteTextLine("new");
          w.Commit();
        } else {
          RecordReader r(s.game.path(), "data.dat");
          read = r.ReadLineField();
        }
      });
      const int expected = writing ? plant.writeError : plant.readError;
      EXPECT_EQ(e.number, expected) << (writing ? "writing" : "reading") << ": " << e.operation;
      if (expected == 0) {
        EXPECT_EQ(writing ? ReadBytes(s.victim) : read, writing ? "new\r\n" : "outside");
        EXPECT_TRUE(fs::is_symlink(s.name)) << "the link stays a link";
        continue;
      }
      EXPECT_EQ(fs::path(e.fileName), refused);
      EXPECT_EQ(StateOf(refused), refusedBefore) << "the refused entry (a FIFO, a device) stays as it was";
      EXPECT_NE(e.operation.find('('), std::string::npos) << "a reason: " << e.operation;
      EXPECT_EQ(StateOf(s.victim).bytes, "outside\r\n");
      EXPECT_EQ(StateOf(s.victim).mode & 07777, 0644u);
      EXPECT_EQ(StateOf(s.name), planted);
      EXPECT_EQ(NamesIn(s.outside.path()), outsideBefore) << "nothing created outside";
      EXPECT_EQ(NamesIn(s.game.path()), std::vector<std::string>{"data.dat"}) << "no temporary file left";
    }
  }
}

// Between the check and the open someone swaps the name: the open neither
// follows the new link nor blocks on the new FIFO, and the descriptor is
// found not to be the file that was checked.
fs::path swapFrom, swapTo;
void SwapIn(int) { rename(swapFrom.c_str(), swapTo.c_str()); }

TEST(LinkRule, ASwapBetweenCheckAndOpenIsRefused) {
  for (bool fifo : {true, false}) {
    Setting s;
    WriteBytes(s.name, " 1 \r\n");
    swapFrom = s.game.path() / "swap";
    swapTo = s.name;
    if (fifo) {
      mkfifo(swapFrom.c_str(), 0666);
    } else {
      PlantLink(s.victim, swapFrom);
    }
    struct sigaction act {
    }, old{};
    act.sa_handler = SwapIn;
    sigaction(SIGUSR1, &act, &old);
    sys::ArmFault({sys::Call::Open, 1, 0, true, SIGUSR1});
    alarm(10);  // an open that blocks on the FIFO ends the test here
    int number = ErrorOf([&] { RecordReader r(s.game.path(), "data.dat"); });
    alarm(0);
    sys::DisarmFaults();
    sigaction(SIGUSR1, &old, nullptr);
    EXPECT_EQ(number, PathFileAccessError) << (fifo ? "fifo" : "link");
    EXPECT_EQ(ReadBytes(s.victim), "outside\r\n");
  }
}

// Another editor's save renaming a new file in between the check and the
// open is no attack: the new file is checked and read.
TEST(LinkRule, AFileRenamedInBetweenCheckAndOpenIsReadAnew) {
  Setting s;
  WriteBytes(s.name, "old\r\n");
  swapFrom = s.game.path() / "swap";
  swapTo = s.name;
  WriteBytes(swapFrom, "new\r\n");
  struct sigaction act {
  }, old{};
  act.sa_handler = SwapIn;
  sigaction(SIGUSR1, &act, &old);
  sys::ArmFault({sys::Call::Open, 1, 0, true, SIGUSR1});
  std::string read;
  const int number = ErrorOf([&] {
    RecordReader r(s.game.path(), "data.dat");
    read = r.ReadLineField();
  });
  sys::DisarmFaults();
  sigaction(SIGUSR1, &old, nullptr);
  EXPECT_EQ(number, 0);
  EXPECT_EQ(read, "new");
}

// The permission rule: what a new file takes from the file it replaces.
TEST(PermissionRule, ModeBitsOfTheReplacedFileWithoutSetIdOrSticky) {
  const struct {
    mode_t old, now;
  } cases[] = {{0640, 0640}, {0600, 0600}, {0666, 0666}, {04755, 0755}, {02770, 0770}, {01777, 0777}};
  for (const auto& c : cases) {
    Setting s;
    WriteBytes(s.name, "old\r\n");
    chmod(s.name.c_str(), c.old);
    RecordWriter w(s.game.path(), "data.dat");
    w.WriteTextLine("new");
    w.Commit();
    EXPECT_EQ(StateOf(s.name).mode & 07777, c.now) << std::oct << c.old;
  }
}

TEST(PermissionRule, OwnerAndGroupOfTheReplacedFile) {
  if (!IsRoot()) GTEST_SKIP() << "giving a file to another user needs root";
  Setting s;
  WriteBytes(s.name, "old\r\n");
  ASSERT_EQ(chown(s.name.c_str(), OtherUser, OtherGroup), 0);
  RecordWriter w(s.game.path(), "data.dat");
  w.WriteTextLine("new");
  w.Commit();
  EXPECT_EQ(StateOf(s.name).uid, OtherUser);
  EXPECT_EQ(StateOf(s.name).gid, OtherGroup);
}

// Killed at its first write, a save leaves its new file behind: by then the
// file already has the mode (and owner) of the one it replaces, so no one
// the old file kept out could open it at any time, and a crash leaves no
// file with the wrong mode. Both kinds of new file: a hidden temporary and
// a work file of a fixed name.
TEST(PermissionRule, PermissionsAreSetBeforeAnyDataIsWritten) {
  for (bool workFile : {false, true}) {
    Setting s;
    WriteBytes(s.name, "old\r\n");
    chmod(s.name.c_str(), 0604);  // unlike the mode a new file is created with
    if (IsRoot()) {
      ASSERT_EQ(chown(s.name.c_str(), OtherUser, OtherGroup), 0);
    }
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      sys::ArmFault({sys::Call::Write, 1, 0, true, SIGKILL});
      auto w = workFile ? std::make_unique<RecordWriter>(s.game.path(), "data.dat", "work.dat")
                        : std::make_unique<RecordWriter>(s.game.path(), "data.dat");
      w->WriteTextLine("new");
      w->Commit();
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child was not killed at its write";
    std::vector<std::string> left = NamesIn(s.game.path());
    ASSERT_EQ(left.size(), 2u);
    const fs::path fresh = s.game.path() / (left[0] == "data.dat" ? left[1] : left[0]);
    const EntryState st = StateOf(fresh);
    EXPECT_EQ(st.bytes, "") << "killed before its first write";
    EXPECT_EQ(st.mode & 07777, 0604u) << fresh;
    if (IsRoot()) {
      EXPECT_EQ(st.uid, OtherUser);
    }
  }
}

// The work file's name may hold anything when the writer starts: it is
// removed, never opened or written through, and the new file takes nothing
// from it.
TEST(PermissionRule, WhateverStandsAtTheWorkFileNameIsRemovedNotUsed) {
  const struct {
    const char* what;
    bool needsRoot;
    void (*make)(Setting&, const fs::path&);
  } plants[] = {
      {"the user's link", false, [](Setting& s, const fs::path& at) { PlantLink(s.victim, at); }},
      {"another user's link", true, [](Setting& s, const fs::path& at) { PlantLink(s.victim, at, OtherUser); }},
      {"another user's file", true,
       [](Setting&, const fs::path& at) {
         WriteBytes(at, "planted\r\n");
         chmod(at.c_str(), 0666);
         if (chown(at.c_str(), OtherUser, OtherGroup) != 0) throw std::runtime_error("chown");
       }},
      {"a FIFO", false, [](Setting&, const fs::path& at) { mkfifo(at.c_str(), 0666); }},
  };
  for (const auto& plant : plants) {
    SCOPED_TRACE(plant.what);
    if (plant.needsRoot && !IsRoot()) continue;
    Setting s;
    WriteBytes(s.name, "old\r\n");
    chmod(s.name.c_str(), 0640);
    plant.make(s, s.game.path() / "work.dat");
    RecordWriter w(s.game.path(), "data.dat", "WORK.DAT");
    w.WriteTextLine("new");
    w.Commit();
    const EntryState now = StateOf(s.name);
    EXPECT_EQ(now.bytes, "new\r\n");
    EXPECT_EQ(now.mode, S_IFREG | 0640);
    EXPECT_EQ(now.uid, geteuid());
    EXPECT_EQ(ReadBytes(s.victim), "outside\r\n");
    EXPECT_EQ(NamesIn(s.game.path()), std::vector<std::string>{"data.dat"});
  }
  Setting s;
  WriteBytes(s.name, "old\r\n");
  fs::create_directory(s.game.path() / "work.dat");
  EXPECT_EQ(ErrorOf([&] { RecordWriter w(s.game.path(), "data.dat", "work.dat"); }), PathFileAccessError);
  EXPECT_EQ(ReadBytes(s.name), "old\r\n");
}

}  // namespace
}  // namespace velk::test
