// The commands that replace or delete the game's files refuse while a node
// of the game holds one open, unless forced.
#include <gtest/gtest.h>

#include <functional>

#include "backup/backup_run.h"
#include "command_fixture.h"
#include "commands/commands.h"

namespace velk::test {
namespace {

// The report for the two processes that NodesHolding names when it is given no list of its own. It
// ends in a line end so that the refusals below can be joined straight on.
const std::string Holders = "2 processes have player.dat open: 4711 dosbox, 4712 dosbox.\n";

// Run 20261221-090000, kept as the editor keeps one, holds "player before";
// player.dat stays as it is.
void KeepRun(CommandHarness& h) {
  // A case runs twice on one harness, first refused and then forced, so the second call finds the
  // run already there.
  if (fs::exists(h.File("velkbak/20261221-090000"))) return;
  const std::string now = ReadBytes(h.File("player.dat"));
  WriteBytes(h.File("player.dat"), "player before");
  BackupRun("20261221-090000", 1000).Keep(h.base, "player.dat");
  fs::remove(h.File("player.dat"));  // a new file, not the inode kept
  // player.dat gets its old bytes back, so the check that a refusal changed nothing still holds
  // after this setup.
  WriteBytes(h.File("player.dat"), now);
}

// Each command runs twice while player.dat is held open. Without force it returns 1, prints
// exactly the refusal and leaves the file alone; with force it goes through although the holders
// are still there.
TEST(HeldOpen, ImportResetAndRestoreRefuseUnlessForced) {
  struct Case {
    const char* name;
    std::function<int(CommandHarness&, bool force)> run;
    std::string refusal;
    // Import and reset both end in an empty roster, " 0 \r\n"; the restore brings back the bytes
    // KeepRun stored.
    std::string forced;  // player.dat after the forced run
  };
  const Case cases[] = {
      {"import",
       [](CommandHarness& h, bool force) {
         WriteBytes(h.File("import.txt"), "[]");
         ImportChoices choices;
         choices.force = force;
         return ImportPlayersCommand(h.base, h.File("import.txt"), DataFormat::Json, h.platform, h.in, h.out, h.err,
                                     choices);
       },
       "velkedit import: " + Holders +
           "velkedit import: their writes after the import would go to the old file; nothing was written"
           " (--force imports all the same)\n",
       " 0 \r\n"},
      {"reset --yes",
       [](CommandHarness& h, bool force) { return ResetCommand(h.base, true, h.platform, h.out, h.err, force); },
       "velkedit reset: " + Holders +
           "velkedit reset: the game is running; nothing was deleted (--force resets all the same)\n",
       " 0 \r\n"},
      {"restore --yes",
       [](CommandHarness& h, bool force) {
         KeepRun(h);
         // The restore is handed a run of its own, named a day later than the one it restores, so
         // the two cannot share a directory.
         BackupRun keep("20261222-090000", 2000);
         return RestoreBackupRun(h.base, "20261221-090000", true, h.in, h.out, h.err, keep, h.platform, force);
       },
       "velkedit: " + Holders + "velkedit: the game is running; nothing restored (--force restores all the same)\n",
       "player before"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommandHarness h;
    h.WriteRoster(2);
    const std::string before = ReadBytes(h.File("player.dat"));
    h.platform.holders = NodesHolding({"player.dat"});
    EXPECT_EQ(c.run(h, false), 1);
    // Compared before the forced run, while err holds nothing but the refusal.
    EXPECT_EQ(h.err.str(), c.refusal);
    EXPECT_EQ(ReadBytes(h.File("player.dat")), before);
    EXPECT_EQ(c.run(h, true), 0) << h.err.str();
    EXPECT_EQ(ReadBytes(h.File("player.dat")), c.forced);
  }
}

// A held file matters just to a command that would replace or delete it. With messages.dat and
// monster.dat held, the import goes through and the reset is refused.
TEST(HeldOpen, OnlyTheFilesACommandReplacesCount) {
  CommandHarness h;
  h.WriteRoster(1);
  WriteBytes(h.File("messages.dat"), "");
  h.platform.holders = NodesHolding({"messages.dat", "monster.dat"});
  EXPECT_EQ(h.Import("[]", DataFormat::Json), 0) << "the import replaces player.dat alone";
  EXPECT_EQ(ResetCommand(h.base, true, h.platform, h.out, h.err), 1) << "the reset deletes messages.dat";
  EXPECT_TRUE(fs::exists(h.File("messages.dat")));
}

// Asked, the sysop sees who holds the files before the question.
TEST(HeldOpen, RestoreNamesThemBeforeItsQuestion) {
  // Without --yes the holders are a warning, not a refusal: the list and the question follow, and
  // the answer decides. Here it is "n", so the status is 1.
  CommandHarness h;
  h.WriteRoster(1);
  KeepRun(h);
  BackupRun keep("20261222-090000", 2000);
  h.in.str("n\n");
  // A single holder, given explicitly, checks the singular wording "1 process has".
  h.platform.holders = NodesHolding({"player.dat"}, {{88, "dosemu"}});
  EXPECT_EQ(RestoreBackupRun(h.base, "20261221-090000", false, h.in, h.out, h.err, keep, h.platform), 1);
  // The question ends without a line end and the answer is not echoed, so "Nothing restored."
  // follows on the same line.
  EXPECT_EQ(h.err.str(),
            "velkedit: 1 process has player.dat open: 88 dosemu.\n"
            "velkedit: their writes after the restore would go to the old files.\n"
            "Run 20261221-090000 holds: player.dat\n"
            "Put these files back in place of the current ones? (y/N) Nothing restored.\n");
}

}  // namespace
}  // namespace velk::test
