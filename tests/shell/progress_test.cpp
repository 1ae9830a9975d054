// The progress of long work: when it shows, what it says, where, and that
// nothing of it is left once the work ends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>

#include "program/progress.h"
#include "recordfile/syscalls.h"
#include "roster/delete_player.h"
#include "roster/player_file.h"
#include "save/save.h"
#include "shell/main_menu.h"
#include "shell/progress_display.h"
#include "support/test_support.h"

namespace velk::test {
namespace {

using namespace std::chrono_literals;

// A display that notes what it was told, on a clock the test moves.
struct Noted : ProgressDisplay {
  std::vector<std::string> told;
  ProgressClock::time_point now{};
  void Show(std::string_view doing, std::string_view file, int percent) override {
    // One string holds the whole call, so a test can compare texts, percentages and order in a
    // single vector.
    told.push_back(std::string(doing) + " " + std::string(file) + " " + std::to_string(percent));
  }
  void Clear() override { told.push_back("clear"); }
  ProgressClock::time_point Now() override { return now; }
};

// Registers a display for the length of a scope. Declare it after the display: it is then
// destroyed first, and no pointer to a dead display stays registered.
struct Installed {
  explicit Installed(ProgressDisplay* d) { SetProgressDisplay(d); }
  ~Installed() { SetProgressDisplay(nullptr); }
};

TEST(Progress, ShownFromHalfASecondAtMostTenTimesASecondThenCleared) {
  Noted d;
  Installed installed(&d);
  {
    Progress p("Purging", "messages.dat", 200);
    const struct {
      // Counted from the start of the work, not from the previous update.
      std::chrono::milliseconds at;
      uint64_t done;
    } updates[] = {{100ms, 20}, {499ms, 40}, {500ms, 50}, {550ms, 80}, {600ms, 80}, {700ms, 90}, {900ms, 500}};
    for (const auto& u : updates) {
      d.now = ProgressClock::time_point{} + u.at;
      p.Update(u.done);
    }
  }
  // Of 200, the 50 done at 500 ms give 25%. The update at 550 ms comes only 50 ms after that line
  // and is dropped, while the same 80 at 600 ms show as 40%. The 500 done at the end exceed the
  // total and are held at 99%. The clear comes when p is destroyed.
  EXPECT_EQ(d.told, (std::vector<std::string>{"Purging messages.dat 25", "Purging messages.dat 40",
                                              "Purging messages.dat 45", "Purging messages.dat 99", "clear"}));
  // Work that ends sooner shows nothing and clears nothing.
  d.told.clear();
  {
    // The clock still stands at 900 ms, but the half second counts from the start of each piece of
    // work, so this one is not yet due.
    Progress p("Reading", "roster.json", 10);
    p.Update(10);
  }
  EXPECT_TRUE(d.told.empty());
}

TEST(Progress, WorkInsideWorkShowsInItsPlace) {
  Noted d;
  Installed installed(&d);
  {
    Progress save("Purging", "messages.dat", 100);
    d.now += 1s;
    save.Update(10);
    {
      Progress copy("Keeping a copy of", "messages.dat", 100);
      d.now += 1s;
      copy.Update(50);
      save.Update(20);  // the inner work holds the line
    }
    // The inner work has ended and cleared its line, so the outer one may show again. Its own last
    // line was a second ago.
    save.Update(30);
  }
  EXPECT_EQ(d.told, (std::vector<std::string>{"Purging messages.dat 10", "Keeping a copy of messages.dat 50", "clear",
                                              "Purging messages.dat 30", "clear"}));
}

TEST(Progress, LineFitsItsWidth) {
  const struct {
    const char* file;
    // Counted in bytes, not characters: with the two-byte letter the third line takes exactly 19.
    // At 18 that letter no longer fits whole, so the name is cut back to "/m" and the line takes
    // 17. At 10 there is no room for any of the name, and the rest is simply cut off.
    size_t width;
    const char* line;
  } cases[] = {
      {"/srv/velk/messages.dat", 80, "Purging /srv/velk/messages.dat 42%"},
      {"/srv/velk/messages.dat", 28, "Purging .../messages.dat 42%"},
      {"/srv/\xC3\xA9\xC3\xA9/m", 19, "Purging ...\xC3\xA9/m 42%"},
      {"/srv/\xC3\xA9\xC3\xA9/m", 18, "Purging .../m 42%"},  // never half a character
      {"/srv/velk/messages.dat", 10, "Purging  4"},
  };
  for (const auto& c : cases) EXPECT_EQ(ProgressLine("Purging", c.file, 42, c.width), c.line) << c.width;
}

// A ProgressRow whose clock moves on a second at each look.
struct TickingRow : ProgressRow {
  using ProgressRow::ProgressRow;
  ProgressClock::time_point now{};
  // Steps longer than both the half second before the first line and the tenth between lines, so
  // no update is held back for time.
  ProgressClock::time_point Now() override { return now += 1s; }
};

TEST(Progress, EditorRowIsAFreeOneAndIsPutBack) {
  Harness h;
  h.program.flags.changesPending = true;
  DrawMainMenu(h.program);
  h.console.PrintText("Save changes? (Yes, No, Cancel)");
  h.console.NewLine();
  // A copy, since the console's screen goes on changing.
  const Screen before = h.console.screen;
  TickingRow row(h.console);
  Installed installed(&row);
  {
    Progress p("Purging", "messages.dat", 100);
    p.Update(30);
    // Must stop the test here, as back() on an empty log is undefined.
    ASSERT_FALSE(h.log.shown.empty());
    const Screen& shown = h.log.shown.back();
    EXPECT_EQ(Trimmed(shown, 25), "Purging messages.dat 30%");
    EXPECT_EQ(shown.At(25, 1).attr, 11);
    for (int r = 1; r < 25; ++r) EXPECT_EQ(shown.RowText(r), before.RowText(r)) << r;
    EXPECT_EQ(h.console.screen.row, before.row);
  }
  // Both are checked: the last screen shown, and the one the console keeps for later drawing.
  EXPECT_EQ(h.log.shown.back().cells, before.cells);
  EXPECT_EQ(h.console.screen.cells, before.cells);
}

TEST(Progress, StderrLineIsRewrittenInPlaceAndBlankedAtTheEnd) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  {
    // A pipe takes the place of stderr, so the exact bytes can be read back.
    ProgressOnStderr line(fds[1]);
    line.Show("Reading", "big.json", 5);
    // This line has 17 characters and the one before it 19, so two blanks must follow to cover the
    // old ending. Clear then blanks all 19, not just the 17 of the last text.
    line.Show("Reading", "b.json", 7);
    line.Clear();
    line.Clear();  // nothing more once blank
  }
  // With the write end closed, a display that wrote nothing makes the read return 0 instead of
  // waiting forever.
  close(fds[1]);
  char buffer[256];
  const ssize_t n = read(fds[0], buffer, sizeof buffer);
  close(fds[0]);
  ASSERT_GT(n, 0);
  EXPECT_EQ(std::string(buffer, static_cast<size_t>(n)),
            "\rReading big.json 5%\rReading b.json 7%  \r" + std::string(19, ' ') + "\r");
}

// A save whose purge runs long: the line shows on the screen while it runs,
// and the files and the screen at the end are as without it.
TEST(Progress, LongPurgeInASaveShowsAndLeavesNothing) {
  std::string messages;
  for (int n = 0; n < 200; ++n) messages += CrLf({n % 2 ? "Ann" : "Bob", "Cid", " 1 ", "message " + std::to_string(n)});
  // Runs the same save with or without the display, each time in its own Harness. The results are
  // returned by value because that Harness is gone afterwards.
  auto save = [&](bool withProgress) {
    Harness h;
    WriteBytes(h.File("messages.dat"), messages);
    PlayerRoster& r = h.program.roster;
    r.Reset(2);
    r.playerText[1] = {"", "Ann Real", "Ann", "Stick", "Rags"};
    r.playerText[2] = {"", "Bob Real", "Bob", "Stick", "Rags"};
    SaveRoster(h.program);
    r.deleted.push_back({2, "Bob"});
    r.RemovePlayer(2);
    // Set by hand, as the players are changed here directly and not through the editor.
    h.program.flags.changesPending = h.program.flags.playersDirty = true;
    DrawMainMenu(h.program);
    TickingRow row(h.console);
    Installed installed(withProgress ? &row : nullptr);
    sys::LimitReads(256);  // many blocks, so many updates
    SaveAll(h.program);
    // Lifts the read limit before the results are read back and before the next run.
    sys::DisarmFaults();
    std::vector<std::string> lines;
    for (const Screen& s : h.log.shown) lines.push_back(Trimmed(s, 25));
    // The file's path is returned too, because it appears in the progress line and belongs to this
    // run's Harness.
    return std::make_tuple(ReadBytes(h.File("messages.dat")), h.console.screen.cells, lines,
                           (h.File("messages.dat")).string());
  };
  const auto [plainFile, plainScreen, plainLines, plainName] = save(false);
  const auto [file, screen, lines, name] = save(true);
  EXPECT_EQ(file, plainFile);
  EXPECT_EQ(screen, plainScreen);
  // With no display registered, the save puts no screen in the log, so every line of the other run
  // comes from the progress.
  EXPECT_TRUE(plainLines.empty());
  // At least two progress lines and the final blank row.
  ASSERT_GE(lines.size(), 3u);
  // Only the start is compared, since the percentage depends on how the reads fall.
  EXPECT_EQ(lines.front().rfind("Purging " + name + " ", 0), 0u) << lines.front();
  EXPECT_EQ(lines.back(), "");
}

}  // namespace
}  // namespace velk::test
