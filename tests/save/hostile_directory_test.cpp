// A game directory that another user can write, set up as that user would to
// make the editor (run by root) read, create or write something outside it:
// a link they own at each data file name, a dangling link, a planted work
// file. Each routine that reads or writes that file must refuse, naming it,
// and leave the outside file exactly as it was.
#include <gtest/gtest.h>

#include <functional>

#include "base/fatal_error.h"
#include "door/batch_wizard.h"
#include "door/drop_files.h"
#include "monsters/monster_file.h"
#include "program/exits.h"
#include "recordfile/hostile_util.h"
#include "recordfile/record_test_util.h"
#include "reset/complete_reset.h"
#include "roster/message_file.h"
#include "roster/play_as.h"
#include "roster/player_file.h"
#include "save_path_table.h"
#include "settings/fights_file.h"
#include "settings/locked_file.h"
#include "shell/startup.h"

namespace velk::test {
namespace {

class HostileDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!IsRoot()) GTEST_SKIP() << "SKIPPED: links of another user need root to make";
    WriteGameFiles(game.path());
  }
  // Replaces `name` by another user's link to a copy of it outside, so a
  // routine that followed the link would find what it expects there.
  fs::path PlantForeignLink(const std::string& name) {
    fs::path victim = outside.path() / fs::path(name).filename();
    fs::rename(game.path() / name, victim);
    PlantLink(victim, game.path() / name, OtherUser);
    return victim;
  }
  TempDir game, outside;
};

struct Case {
  const char* file;
  const char* routine;
  std::function<void(SaveHarness&)> run;
  int expected;
};

void Reads(SaveHarness& a) {
  LoadSettings(a.program);
  LoadRoster(a.program);
}

TEST_F(HostileDirectory, EveryDataFileRefusesAnotherUsersLink) {
  const Case cases[] = {
      {"player.dat", "LoadRoster", [](SaveHarness& a) { LoadRoster(a.program); }, 75},
      {"player.dat", "SaveRoster", [](SaveHarness& a) { SaveRoster(a.program); }, 75},
      {"monster.dat", "LoadMonsterFile", [](SaveHarness& a) { LoadMonsterFile(a.program); }, 75},
      {"monster.dat", "SaveMonsterFile", [](SaveHarness& a) { SaveMonsterFile(a.program); }, 75},
      {"fights.dat", "LoadSettings", Reads, 75},
      {"fights.dat", "WriteFightsFile", [](SaveHarness& a) { WriteFightsFile(a.program); }, 75},
      {"locked.dat", "LoadSettings", Reads, 75},
      {"locked.dat", "WriteLockedFile", [](SaveHarness& a) { WriteLockedFile(a.program); }, 75},
      {"time.dat", "LoadSettings", Reads, 75},
      {"compplay.dat", "LoadSettings", Reads, 75},
      {"messages.dat", "PurgePlayerMessages", [](SaveHarness& a) { PurgePlayerMessages(a.program, {"Bob"}); }, 75},
      // A real name that a shell start-up file would run as a command.
      {"dorinfo1.def", "WriteDorinfoDropFile", [](SaveHarness& a) { WriteDorinfoDropFile(a.program, "x; cmd #"); }, 75},
      {"door.sys", "WriteDoorSysDropFile", [](SaveHarness& a) { WriteDoorSysDropFile(a.program, "x; cmd #"); }, 75},
      {"bbs/velk2.bat", "RunBatchFileWizard",
       [](SaveHarness& a) {
         a.keys.Type("y" + (a.program.gameDir / "bbs").string() + "\ryDORINFO1.DEF\ryx");
         RunBatchFileWizard(a.program);
       },
       75},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " by " + c.routine);
    WriteGameFiles(game.path());
    fs::remove_all(outside.path());
    fs::create_directories(outside.path());
    const fs::path victim = PlantForeignLink(c.file);
    const EntryState before = StateOf(victim);
    FatalError e;
    try {
      SaveHarness a(game.path());
      c.run(a);
    } catch (const FatalError& error) {
      e = error;
    }
    EXPECT_EQ(e.number, c.expected);
    EXPECT_EQ(fs::path(e.fileName), game.path() / c.file);
    EXPECT_EQ(StateOf(victim), before);
    EXPECT_EQ(fs::symlink_status(game.path() / c.file).type(), fs::file_type::symlink);
  }
}

// A dangling link at player.dat: start-up would create the file it names,
// anywhere; a link to a device would have the device replaced.
TEST_F(HostileDirectory, StartUpCreatesNothingThroughALinkAtPlayerDat) {
  const fs::path planted = outside.path() / "created-by-the-editor";
  for (uid_t owner : {OtherUser, geteuid()}) {
    fs::remove(game.path() / "player.dat");
    PlantLink(planted, game.path() / "player.dat", owner);
    SaveHarness a(game.path());
    EXPECT_EQ(ErrorOf([&] { LoadSettings(a.program); }), PathFileAccessError);
    EXPECT_FALSE(fs::exists(fs::symlink_status(planted))) << "owner " << owner;
  }
}

TEST_F(HostileDirectory, AReplacedWorkFileTakesNothingFromWhatWasPlanted) {
  // The work file a link to an outside file, then a file of the other
  // user's with open permissions: the purge removes it and writes its own.
  const fs::path victim = outside.path() / "victim";
  WriteBytes(victim, "outside\r\n");
  PlantLink(victim, game.path() / "me010101.dat", OtherUser);
  chmod((game.path() / "messages.dat").c_str(), 0640);
  SaveHarness first(game.path());
  PurgePlayerMessages(first.program, {"Bob"});
  EXPECT_EQ(ReadBytes(victim), "outside\r\n");

  WriteBytes(game.path() / "me010101.dat", "planted\r\n");
  ASSERT_EQ(chown((game.path() / "me010101.dat").c_str(), OtherUser, OtherGroup), 0);
  chmod((game.path() / "me010101.dat").c_str(), 0666);
  SaveHarness second(game.path());
  PurgePlayerMessages(second.program, {"Alias8"});
  const EntryState messages = StateOf(game.path() / "messages.dat");
  EXPECT_EQ(messages.uid, 0u) << "the owner is the message file's, not the planted work file's";
  EXPECT_EQ(messages.mode & 07777, 0640u);
  EXPECT_FALSE(fs::exists(fs::symlink_status(game.path() / "me010101.dat")));
}

// Another user's links at every file the reset deletes: the links go, the
// files they point to stay.
TEST_F(HostileDirectory, TheResetRemovesLinksNotWhatTheyPointTo) {
  std::vector<std::pair<fs::path, EntryState>> victims;
  for (const char* name : {"player.dat", "fights.dat", "messages.dat", "daily.dis", "GARDEN.DAT"}) {
    fs::path victim = PlantForeignLink(name);
    victims.emplace_back(victim, StateOf(victim));
  }
  SaveHarness a(game.path());
  a.keys.Type("yx");
  EXPECT_THROW(RunCompleteReset(a.program), RestartRequest);
  for (const auto& [victim, state] : victims) EXPECT_EQ(StateOf(victim), state) << victim;
  EXPECT_EQ(ReadBytes(game.path() / "player.dat"), " 0 \r\n");
  EXPECT_FALSE(fs::is_symlink(game.path() / "player.dat"));
}

// The files the editor reads only when they are there: something there that
// is not a file (a FIFO, a dangling link, a link to a device) is refused by
// the routine that would read it, naming it, not passed over as a missing
// file. Needs no second user.
TEST(OptionalDataFile, WhatIsNoFileThereIsRefusedNotPassedOver) {
  const struct {
    const char* what;
    void (*make)(const fs::path& at);
    const char* refused;  // the entry the error names ("" for the name itself)
  } plants[] = {
      {"a FIFO", [](const fs::path& at) { mkfifo(at.c_str(), 0666); }, ""},
      {"a dangling link", [](const fs::path& at) { PlantLink(at.parent_path() / "gone", at); }, ""},
      {"a link to a device", [](const fs::path& at) { PlantLink("/dev/null", at); }, "/dev/null"},
  };
  const struct {
    const char* file;
    void (*run)(SaveHarness&);
  } readers[] = {
      {"fights.dat", [](SaveHarness& a) { LoadSettings(a.program); }},
      {"time.dat", [](SaveHarness& a) { LoadSettings(a.program); }},
      {"locked.dat", [](SaveHarness& a) { LoadSettings(a.program); }},
      {"compplay.dat", [](SaveHarness& a) { LoadSettings(a.program); }},
      {"messages.dat",
       [](SaveHarness& a) {
         a.program.messagesToPurge.push_back("Bob");
         PurgeDeletedPlayers(a.program);
       }},
  };
  TempDir game;
  for (const auto& plant : plants) {
    for (const auto& reader : readers) {
      SCOPED_TRACE(std::string(plant.what) + " at " + reader.file);
      WriteGameFiles(game.path());
      const fs::path at = game.path() / reader.file;
      fs::remove(at);
      plant.make(at);
      const EntryState planted = StateOf(at);
      FatalError e;
      try {
        SaveHarness a(game.path());
        reader.run(a);
      } catch (const FatalError& error) {
        e = error;
      }
      EXPECT_EQ(e.number, FileNotFound) << e.operation;
      EXPECT_EQ(fs::path(e.fileName), *plant.refused ? fs::path(plant.refused) : at);
      EXPECT_EQ(StateOf(at), planted);
    }
  }
}

}  // namespace
}  // namespace velk::test
