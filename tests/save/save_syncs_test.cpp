// How often a save flushes to disk: each file written once, each folder it
// renamed into once, after all its renames.
#include <gtest/gtest.h>

#include <memory>

#include "backup/backup_run.h"
#include "base/fatal_error.h"
#include "recordfile/syscalls.h"
#include "roster/player_file.h"
#include "save/save.h"
#include "shell/startup.h"
#include "support/test_support.h"

namespace velk::test {
namespace {

struct Counted {
  long fsyncs;
  long renames;
};

void ChangeOneField(Program& p) {
  p.roster.playerStats[1][1] = 5;
  p.flags.changesPending = p.flags.playersDirty = true;
}

// A game of two players, loaded, with `change` made; the old files are
// kept in a backup run.
void PrepareSave(Harness& h, void (*change)(Program&)) {
  h.program.platform.backups = std::make_shared<BackupRun>("20261222-120000");
  WriteBytes(h.File("locked.dat"), CrLf({" 2400 ", " 0 "}));  // written by every save
  WriteBytes(h.File("messages.dat"), CrLf({"Bob", "Ann", " 1 ", "hi Bob", "Ann", "Bob", " 1 ", "hi Ann"}));
  PlayerRoster& r = h.program.roster;
  r.Reset(2);
  r.playerText[1] = {"", "Ann Real", "Ann", "Stick", "Rags"};
  r.playerText[2] = {"", "Bob Real", "Bob", "Stick", "Rags"};
  SaveRoster(h.program);
  LoadSettings(h.program);
  LoadRoster(h.program);
  change(h.program);
}

// The calls of the save alone.
Counted CountSave(void (*change)(Program&)) {
  Harness h;
  PrepareSave(h, change);
  sys::ArmFault({});  // counts from here, fails nothing
  SaveAll(h.program);
  Counted made{sys::CallsMade(sys::Call::Fsync), sys::CallsMade(sys::Call::Rename)};
  sys::DisarmFaults();
  return made;
}

TEST(SaveSyncs, OneChangedFieldThenADeletionWithItsPurge) {
  // One field: velkbak made (the game directory synced) and the run folder
  // in it (velkbak synced); locked.dat and then player.dat kept, each a
  // copy synced, with the run's manifest rewritten before the file is
  // replaced (the manifest and the run folder synced each time); the two
  // new files and the change log; and the game directory once, after all
  // three renames.
  const Counted field = CountSave(ChangeOneField);
  EXPECT_EQ(field.renames, 3);
  EXPECT_EQ(field.fsyncs, 12);
  // A deletion adds messages.dat: kept (its copy, the manifest and the run
  // folder again), its work file, and no second sync of the game directory.
  const Counted deletion = CountSave([](Program& p) {
    p.roster.deleted.push_back({2, "Bob"});
    p.roster.RemovePlayer(2);
    p.flags.changesPending = p.flags.playersDirty = true;
  });
  EXPECT_EQ(deletion.renames, 4);
  EXPECT_EQ(deletion.fsyncs, 16);
}

// The game directory's one sync is the save's last: when it fails, every
// file is in place already and the failure is still the save's.
TEST(SaveSyncs, TheFolderIsSyncedAfterTheLastRename) {
  const long last = CountSave(ChangeOneField).fsyncs;
  Harness h;
  PrepareSave(h, ChangeOneField);
  const std::string player = ReadBytes(h.File("player.dat"));
  sys::ArmFault({sys::Call::Fsync, last, EIO});
  int number = 0;
  std::string operation;
  try {
    SaveAll(h.program);
  } catch (const FatalError& e) {
    number = e.number;
    operation = e.operation;
  }
  sys::DisarmFaults();
  EXPECT_EQ(number, DeviceIoError);
  EXPECT_EQ(operation, "sync directory");
  EXPECT_NE(ReadBytes(h.File("player.dat")), player);
  EXPECT_EQ(NamesIn(h.base),
            (std::vector<std::string>{"locked.dat", "messages.dat", "player.dat", "velkbak", "velklog"}));
}

}  // namespace
}  // namespace velk::test
