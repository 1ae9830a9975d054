#include <dirent.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>

#include "base/fatal_error.h"
#include "program/exits.h"
#include "reset/complete_reset.h"
#include "shell/main_menu.h"
#include "shell/startup.h"
#include "support/test_support.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELK_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VELK_ASAN 1
#endif
#ifdef VELK_ASAN
// From the sanitizer runtime (its header is not installed everywhere).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace velk::test {
namespace {

const char* const Listed[] = {"daily.dis",  "ydaily.dis",   "wexchat.dis",  "player.dat",  "dragon.dat", "time.dat",
                              "fights.dat", "flowers.dat",  "messages.dat", "fort.dat",    "dirt.dis",   "dragtime.dat",
                              "titem.dat",  "fortknow.dat", "fcarry.dat",   "bimtalk.dis", "garden.dat"};

const std::string FinishedRow = "Resetting VELK" + std::string(17, '.') + "Reset finished!";

// Runs the reset from the main menu; true when it asked for a restart.
bool ResetRestarts(Harness& h) {
  DrawMainMenu(h.program);
  try {
    RunCompleteReset(h.program);
  } catch (const RestartRequest&) {
    return true;
  }
  return false;
}

TEST(CompleteReset, DeclinedTouchesNothingAndStillRestarts) {
  const std::string declines[] = {"n", "\r", "\x1b", DownKey(), "z"};
  for (const std::string& key : declines) {
    SCOPED_TRACE(key);
    Harness h;
    for (const char* name : Listed) WriteBytes(h.File(name), name);
    h.keys.Add(key);
    EXPECT_TRUE(ResetRestarts(h));
    EXPECT_EQ(h.keys.Remaining(), 0u);
    EXPECT_EQ(h.RowTrimmed(15), "WARNING: This will erase all players and reset the game.");
    EXPECT_EQ(h.ColorAt(15, 1), 28);
    EXPECT_EQ(h.RowTrimmed(16), "Continue? (y/N)");
    EXPECT_EQ(h.ColorAt(16, 1), 14);
    for (const char* name : Listed) EXPECT_EQ(ReadBytes(h.File(name)), name);
  }
}

TEST(CompleteReset, DeletesTheListedFilesWhateverTheirCaseAndKeepsTheRest) {
  Harness h;
  for (const char* name : Listed) {
    std::string stored = name;
    if (stored == "garden.dat") continue;  // a fifo below
    if (stored[0] < 'g') {                 // about half of them in upper case
      for (char& ch : stored) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    }
    WriteBytes(h.File(stored), "x");
  }
  WriteBytes(h.File("Player.Dat"), "another spelling of the roster");
  const char* kept[] = {"locked.dat", "compplay.dat", "monster.dat",  "dorinfo1.def",
                        "velk2.bat",  ".time.dat",    "daily.dis.bak"};
  for (const char* name : kept) WriteBytes(h.File(name), "kept");
  fs::create_directory(h.File("TITEM.DAT"));  // beside the file titem.dat
  ASSERT_EQ(mkfifo(h.File("garden.dat").c_str(), 0644), 0);

  h.keys.Type("yx");
  EXPECT_TRUE(ResetRestarts(h));
  EXPECT_EQ(h.keys.Remaining(), 0u);
  EXPECT_EQ(h.RowTrimmed(1), FinishedRow);
  EXPECT_EQ(FinishedRow.size(), 46u);
  EXPECT_EQ(h.ColorAt(1, 1), 13);
  EXPECT_EQ(h.ColorAt(1, 31), 13);  // the last dot
  EXPECT_EQ(h.ColorAt(1, 32), 14);
  EXPECT_EQ(h.RowTrimmed(2), "Press any key to continue...");
  EXPECT_EQ(h.ColorAt(2, 1), 7);
  EXPECT_EQ(h.console.screen.row, 3);

  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(h.dir.path())) left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  std::vector<std::string> expected = {".time.dat",    "TITEM.DAT",  "compplay.dat", "daily.dis.bak",
                                       "dorinfo1.def", "garden.dat", "locked.dat",   "monster.dat",
                                       "player.dat",   "velk2.bat",  "velklog"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(left, expected);
  EXPECT_EQ(ReadBytes(h.File("player.dat")), " 0 \r\n");
  for (const char* name : kept) EXPECT_EQ(ReadBytes(h.File(name)), "kept");
  EXPECT_TRUE(fs::is_directory(h.File("TITEM.DAT")));
  EXPECT_TRUE(fs::is_fifo(h.File("garden.dat")));
}

// The empty player file the reset makes is the deleted one's: the game's
// account, which owned it, can still write it when root ran the reset.
TEST(CompleteReset, TheNewPlayerFileHasTheDeletedOnesOwnerGroupAndMode) {
  Harness h;
  WriteBytes(h.File("PLAYER.DAT"), " 0 \r\n");
  ASSERT_EQ(chmod(h.File("PLAYER.DAT").c_str(), 0660), 0);
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(h.File("PLAYER.DAT").c_str(), 65534, 65534), 0);
  }
  h.keys.Type("yx");
  EXPECT_TRUE(ResetRestarts(h));
  struct stat st {};
  ASSERT_EQ(stat(h.File("player.dat").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0660u);
  EXPECT_EQ(st.st_uid, root ? 65534u : geteuid());
  EXPECT_EQ(st.st_gid, root ? 65534u : getegid());
}

TEST(CompleteReset, WithNoFilesStillPrintsEveryDotAndCreatesThePlayerFile) {
  Harness h;
  h.keys.Type("Yx");
  EXPECT_TRUE(ResetRestarts(h));
  EXPECT_EQ(h.RowTrimmed(1), FinishedRow);
  EXPECT_EQ(ReadBytes(h.File("player.dat")), " 0 \r\n");
}

// The report says the reset stopped and where the deleted files are, and
// the sysop is back at the menu (no restart on a half-done reset).
TEST(CompleteReset, ReadOnlyListedFileStopsWithError75) {
  Harness h;
  for (const char* name : Listed) WriteBytes(h.File(name), "x");
  fs::permissions(h.File("time.dat"), fs::perms::owner_read);
  h.keys.Type("yx");
  DrawMainMenu(h.program);
  EXPECT_NO_THROW(RunCompleteReset(h.program));
  EXPECT_EQ(h.keys.Remaining(), 0u);
  const std::string report = ScreenText(h.log.shown.back());
  EXPECT_NE(report.find("Error 75 "), std::string::npos) << report;
  EXPECT_NE(report.find("Nothing is lost: the reset stopped there; what it deleted is kept in velkbak."),
            std::string::npos)
      << report;
  EXPECT_EQ(h.RowTrimmed(1), "Resetting VELK.....");
  for (int i = 0; i < 17; ++i) {
    SCOPED_TRACE(Listed[i]);
    EXPECT_EQ(fs::exists(h.File(Listed[i])), i >= 5);  // earlier ones gone, the rest untouched
  }
}

int OpenFiles() {
  int count = 0;
  DIR* d = opendir("/proc/self/fd");
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] != '.') ++count;
  }
  closedir(d);
  return count;
}

size_t HeapInUse() {
#ifdef VELK_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

TEST(Restart, StartsFreshOnWhatIsLeftOnDisk) {
  Harness h;
  WriteBytes(h.File("fights.dat"), " 45 " + std::string(10, ' ') + " 10 \r\n");
  WriteBytes(h.File("locked.dat"), CrLf({" 2400 ", " 0 "}));
  // F switches FOSSIL on in memory; a declined reset drops that, a done one
  // drops fights.dat too. C shows the configuration screen.
  const std::vector<std::string> script = {"c", "q", "f", "r", "n", "c", "q", "r", "y", "x", "c", "q", "q"};
  for (const std::string& key : script) h.keys.Add(key);
  EXPECT_THROW(RunEditor(h.console, h.base, h.program.platform), QuitRequest);  // the last Q asks nothing
  // Rows 5 and 10 as they stood when each key was read.
  const auto& seen = h.log.shown;
  ASSERT_EQ(seen.size(), script.size());
  EXPECT_EQ(Trimmed(seen[1], 5), "  F) Forest fights per day (5-45):  45");
  EXPECT_EQ(Trimmed(seen[3], 10), "  F) Fossil Enabled: Yes");
  EXPECT_EQ(Trimmed(seen[5], 10), "  F) Fossil Enabled: No");  // declined: settings read again
  EXPECT_EQ(Trimmed(seen[6], 5), "  F) Forest fights per day (5-45):  45");
  EXPECT_EQ(Trimmed(seen[10], 10), "  F) Fossil Enabled: No");
  EXPECT_EQ(Trimmed(seen[11], 5), "  F) Forest fights per day (5-45):  15");  // fights.dat gone
  EXPECT_EQ(ReadBytes(h.File("locked.dat")), CrLf({" 2400 ", " 0 "}));
}

TEST(Restart, ManyResetsGrowNeitherHeapNorOpenFiles) {
  Harness h;
  constexpr int Rounds = 200;
  std::vector<std::string> script;
  // Each round: FOSSIL on, then alternately a done and a declined reset.
  for (int round = 0; round < Rounds; ++round) {
    for (const char* key : {"f", "r"}) script.emplace_back(key);
    if (round % 2 == 0) {
      script.emplace_back("y");
      script.emplace_back("x");
    } else {
      script.emplace_back("n");
    }
  }
  script.emplace_back("q");
  std::vector<size_t> heap;
  std::vector<int> files;
  std::vector<bool> fresh;
  heap.reserve(Rounds);
  files.reserve(Rounds);
  fresh.reserve(Rounds);
  for (const std::string& key : script) h.keys.Add(key);
  // Without the screen log, which would grow with every key and hide what
  // the program itself holds.
  Console console(h.keys, nullptr);
  h.keys.beforeKey = [&](size_t, const std::string& key) {
    if (key != "f") return;
    // On the menu of a fresh start: FOSSIL off, no key of the old run.
    fresh.push_back(console.screen.RowText(10).find("Fossil Enabled: No ") != std::string::npos);
    files.push_back(OpenFiles());
    heap.push_back(HeapInUse());
  };
  int filesBefore = OpenFiles();
  EXPECT_THROW(RunEditor(console, h.base, h.program.platform), QuitRequest);
  ASSERT_EQ(heap.size(), static_cast<size_t>(Rounds));
  EXPECT_EQ(std::count(fresh.begin(), fresh.end(), true), Rounds);
  EXPECT_EQ(files.front(), filesBefore);
  EXPECT_EQ(files.back(), filesBefore);
  EXPECT_EQ(OpenFiles(), filesBefore);
  // Compare rounds of the same kind, well after the first ones.
  EXPECT_LE(heap[Rounds - 2], heap[10] + 256) << "heap grew from " << heap[10] << " to " << heap[Rounds - 2];
  EXPECT_EQ(ReadBytes(h.File("player.dat")), " 0 \r\n");
}

}  // namespace
}  // namespace velk::test
