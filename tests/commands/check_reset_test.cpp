/*
 * Runs the check and reset commands on small game directories and compares what they print, what
 * they return and what is left on disk. Every test lets WriteGoodGame lay down a game in good
 * order and then spoils, removes or adds files, so a report can come only from that change. The
 * commands get the directory and not a loaded program, so all that counts is the bytes in the
 * files. Output gathers in the harness's streams, so a test that runs a command twice must empty
 * them or expect the sum.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "command_fixture.h"
#include "monsters/monster_fixture.h"

namespace velk::test {
namespace {

// A player in the game's form: four text lines, seventeen number lines.
std::string PlayerLines(const std::string& name) {
  std::string lines = name + "\r\n" + name + "\r\nStick\r\nRags\r\n";
  for (int f = 1; f <= PlayerStatFields; ++f) lines += " " + std::to_string(f) + " \r\n";
  return lines;
}

// A game directory in good order: two players, monsters and every settings file.
void WriteGoodGame(CommandHarness& h) {
  WriteBytes(h.File("player.dat"), " 2 \r\n" + PlayerLines("Ann") + PlayerLines("Bob"));
  WriteBytes(h.File("monster.dat"), NormalMonsterFile({2, 1, 0, 0, 0, 0, 0, 0, 0, 3}));
  WriteBytes(h.File("fights.dat"), " 15           -1 \r\n");
  WriteBytes(h.File("time.dat"), "12-22-2026\r\n");
  WriteBytes(h.File("locked.dat"), " 19200 \r\n 1 \r\n");
  WriteBytes(h.File("compplay.dat"), CrLf({"Bog", "Hag", "Crook"}));
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  // Changes the first match only, which for a statistic is Ann's. The text must contain `from`:
  // otherwise replace gets npos and throws.
  return text.replace(text.find(from), from.size(), to);
}

TEST(Check, GoodFilesAndOptionalOnesMissing) {
  CommandHarness h;
  WriteGoodGame(h);
  // A DOS end-of-file mark after the last line is no problem.
  WriteBytes(h.File("locked.dat"), " 19200 \r\n\x1a");
  EXPECT_EQ(CheckCommand(h.base, h.out), 0);
  EXPECT_EQ(h.out.str(), "No problems found.\n");
  // Without these four the game is still in good order; player.dat and monster.dat are not in the
  // list, since their absence is reported.
  for (const char* name : {"fights.dat", "time.dat", "locked.dat", "compplay.dat"}) fs::remove(h.File(name));
  // Otherwise the second report would be added to the first.
  h.out.str("");
  EXPECT_EQ(CheckCommand(h.base, h.out), 0);
  EXPECT_EQ(h.out.str(), "No problems found.\n");
}

TEST(Check, EachProblemWithItsFileAndLine) {
  const std::string good = " 2 \r\n" + PlayerLines("Ann") + PlayerLines("Bob");
  // One fault can shift every value after it, so a report names the first cause and what follows
  // from it, not each shifted line. In the case with two faults the count line is changed first;
  // it then reads " 3 x", so the second replacement finds the statistic 3 and not the count.
  const struct {
    const char* file;
    std::string bytes;  // empty: the file is removed
    std::vector<std::string> report;
  } cases[] = {
      {"player.dat",
       Replaced(good, " 2 ", " 3 "),
       {"player.dat:44: the file ends before all 3 players its count promises are read (Error 62)"}},
      {"player.dat",
       Replaced(good, "Bob\r\nStick", "Bob\r\n\x1aStick"),
       {"player.dat:25: a Ctrl-Z ends the file here, before all 2 players its count promises are read (Error 62)"}},
      {"player.dat", " 909 \r\n", {"player.dat:1: a player count outside 0-908 (Error 9)"}},
      {"player.dat", "-1 \r\n", {"player.dat:1: a player count outside 0-908 (Error 9)"}},
      // Every value after the line moves one place on (player 2's weapon
      // name is read as a number, its last line left over): one cause,
      // reported once, with what the editor makes of it.
      {"player.dat",
       Replaced(good, " 5 \r\n", " 5 6 \r\n"),
       {"player.dat:10: more than one value on the line; the rest is read as the next value; the editor reads "
        "every value after it out of place, and a save writes them so and drops the rest"}},
      {"player.dat",
       Replaced(Replaced(good, " 2 \r\n", " 3 x\r\n"), " 3 \r\n", " 3 4 5 \r\n"),
       {"player.dat:1: more than one value on the line; the rest is read as the next value; the editor stops with "
        "Error 62 at line 44"}},
      {"player.dat", Replaced(good, " 7 \r\n", "\r\n"), {"player.dat:12: no number where one belongs; it reads as 0"}},
      {"player.dat",
       Replaced(good, " 7 \r\n 8 \r\n", "7\n8\r\n"),
       {"player.dat:12: a number runs on into the next line (a line ended by a line feed alone): the two read as "
        "one value; the editor stops with Error 62 at line 44"}},
      {"player.dat",
       good + "Cid\r\n",
       {"player.dat:44: more follows what the editor reads; it is never read, and a save drops it"}},
      {"player.dat",
       good + "\x1a" + "Cid\r\n",
       {"player.dat:44: a Ctrl-Z ends the file here; the 5 bytes after it are never read"}},
      {"player.dat",
       "",
       {"player.dat: not found: the editor starts without players and creates it; is this the game directory?"}},
      {"monster.dat", "", {"monster.dat: not found: the monster editor stops with Error 53 when it is opened"}},
      {"monster.dat",
       NormalMonsterFile({2, 1, 0, 0, 0, 0, 0, 0, 0, 0}).substr(0, 40),
       {"monster.dat:4: the file ends before all ten levels its counts promise are read (Error 62)"}},
      {"fights.dat", " 15 \r\n", {"fights.dat:2: the file ends before its two numbers are read (Error 62)"}},
      {"fights.dat",
       " 15 20 30 \r\n",
       {"fights.dat:1: more than one value on the line; the rest is read as the next value; the editor reads every "
        "value after it out of place, and a save writes them so and drops the rest"}},
      {"time.dat", "", {}},
      {"time.dat", "\r\n", {"time.dat:1: \"\" is no date of the form MM-DD-YYYY; the player editor warns every time"}},
      {"time.dat",
       "12/22/2026\r\n",
       {"time.dat:1: \"12/22/2026\" is no date of the form MM-DD-YYYY; the player editor warns every time"}},
      {"locked.dat", "x\r\n", {"locked.dat:1: no number where one belongs; it reads as 0"}},
      {"compplay.dat",
       CrLf({"Bog", "Hag"}),
       {"compplay.dat:3: the file ends before its three names are read (Error 62)"}},
  };
  for (const auto& c : cases) {
    // A new directory for each case, so no damage carries over into the next.
    CommandHarness h;
    WriteGoodGame(h);
    if (c.bytes.empty()) {
      fs::remove(h.File(c.file));
    } else {
      WriteBytes(h.File(c.file), c.bytes);
    }
    std::string expected;
    for (const std::string& line : c.report) expected += line + "\n";
    // An empty report, as for the missing time.dat, stands for a clean run: the closing line
    // changes and the command returns 0 instead of 1. One problem is counted in the singular.
    const size_t count = c.report.size();
    expected += count == 0 ? "No problems found.\n"
                           : std::to_string(count) + (count == 1 ? " problem" : " problems") + " found.\n";
    EXPECT_EQ(CheckCommand(h.base, h.out), count == 0 ? 0 : 1) << c.file;
    EXPECT_EQ(h.out.str(), expected) << c.file;
  }
}

TEST(Check, NamesTheFileAsFoundAndChangesNothing) {
  CommandHarness h;
  WriteGoodGame(h);
  fs::remove(h.File("player.dat"));
  WriteBytes(h.File("PLAYER.DAT"), " 1 \r\n");
  EXPECT_EQ(CheckCommand(h.base, h.out), 1);
  EXPECT_EQ(h.out.str().substr(0, 14), "PLAYER.DAT:2: ");
  // Checking must neither repair the file nor create one under the lower-case name.
  EXPECT_EQ(ReadBytes(h.File("PLAYER.DAT")), " 1 \r\n");
  EXPECT_FALSE(fs::exists(h.File("player.dat")));
}

// A FIFO or a dangling link at a file's name is reported as the editor
// refuses it, without blocking on the FIFO, not as a missing file.
TEST(Check, WhatIsNoFileAtANameIsReportedAsRefused) {
  for (const bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "FIFO" : "dangling link");
    CommandHarness h;
    WriteGoodGame(h);
    fs::remove(h.File("fights.dat"));
    if (fifo) {
      // Opening a FIFO for reading normally waits for a writer, and none comes here, so a check
      // that opened it plainly would hang this test.
      ASSERT_EQ(mkfifo(h.File("fights.dat").c_str(), 0600), 0);
    } else {
      // The link's target does not exist, so a test for existence that follows links would call
      // the file missing. A missing fights.dat is no problem, and the check would wrongly return
      // 0.
      fs::create_symlink("nothing-here", h.File("fights.dat"));
    }
    EXPECT_EQ(CheckCommand(h.base, h.out), 1);
    // Both cases share this beginning; the reason in the brackets is left out of the comparison.
    EXPECT_NE(h.out.str().find("fights.dat: velkedit: Error 53 (File not found) in open for reading ("),
              std::string::npos)
        << h.out.str();
  }
}

TEST(ResetCommand, OnlyWithYes) {
  CommandHarness h;
  WriteGoodGame(h);
  // Names in other cases: MESSAGES.DAT must be found although the report writes it in lower case,
  // and both spellings of daily.dis must go, reported on one line with their number. The two can
  // stand side by side only where file names are case-sensitive.
  WriteBytes(h.File("MESSAGES.DAT"), "x\r\n");
  WriteBytes(h.File("daily.dis"), "x\r\n");
  WriteBytes(h.File("DAILY.DIS"), "x\r\n");
  // Without the yes nothing is touched: the explanation goes to the error stream, the normal
  // output stays empty and 2 is returned.
  EXPECT_EQ(ResetCommand(h.base, false, h.platform, h.out, h.err), 2);
  EXPECT_EQ(h.err.str(),
            "velkedit reset: the complete reset deletes every player and the game's state files;"
            " \"velkedit reset --yes\" does it. Nothing was deleted.\n");
  EXPECT_TRUE(fs::exists(h.File("MESSAGES.DAT")));
  EXPECT_EQ(h.out.str(), "");

  EXPECT_EQ(ResetCommand(h.base, true, h.platform, h.out, h.err), 0);
  EXPECT_EQ(h.out.str(),
            "deleted daily.dis (2 files of that name)\ndeleted player.dat\ndeleted time.dat\n"
            "deleted fights.dat\ndeleted messages.dat\nReset finished: player.dat holds no players\n");
  // player.dat is deleted with the rest and then written anew with a count of 0, so the game finds
  // a valid file without players.
  EXPECT_EQ(ReadBytes(h.File("player.dat")), " 0 \r\n");
  // The monsters, the lock settings and the computer players' names outlive a reset.
  for (const char* kept : {"monster.dat", "locked.dat", "compplay.dat"}) EXPECT_TRUE(fs::exists(h.File(kept))) << kept;
  for (const char* gone : {"MESSAGES.DAT", "daily.dis", "DAILY.DIS", "time.dat", "fights.dat"})
    EXPECT_FALSE(fs::exists(h.File(gone))) << gone;
}

// What is no file at a name the reset deletes stays, and is said.
TEST(ResetCommand, SaysWhatStandsWhereAFileIsDeleted) {
  for (const bool fifo : {false, true}) {
    CommandHarness h;
    WriteGoodGame(h);
    // The good file has to make room, since neither a FIFO nor a directory can be made at a name
    // in use.
    fs::remove(h.File("time.dat"));
    if (fifo) {
      ASSERT_EQ(mkfifo(h.File("time.dat").c_str(), 0600), 0);
    } else {
      fs::create_directory(h.File("time.dat"));
    }
    // Something left standing is no failure: the reset goes on and returns 0, and the complaint
    // tells which name was passed over and what stands there.
    EXPECT_EQ(ResetCommand(h.base, true, h.platform, h.out, h.err), 0);
    EXPECT_EQ(h.err.str(), std::string("velkedit reset: left time.dat: ") + (fifo ? "a FIFO" : "a directory") +
                               " stands at that name, not a file\n");
    // The name must not be claimed as deleted in the normal output either.
    EXPECT_EQ(h.out.str().find("deleted time.dat"), std::string::npos);
    EXPECT_TRUE(fs::exists(h.File("time.dat")));
  }
}

}  // namespace
}  // namespace velk::test
