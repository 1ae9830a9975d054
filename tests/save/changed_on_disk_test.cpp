#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>

#include "backup/backup_run.h"
#include "monsters/monster_file.h"
#include "program/exits.h"
#include "roster/delete_player.h"
#include "roster/play_as.h"
#include "roster/player_editor.h"
#include "roster/player_file.h"
#include "save/save.h"
#include "shell/main_menu.h"
#include "shell/startup.h"
#include "support/game_fixture.h"

namespace velk::test {
namespace {

// Messages to Bob and to Cid, so that a purge shows which one it took out.
const std::initializer_list<std::string_view> TwoMessages = {"Bob", "Ann", " 1 ", "hi Bob",
                                                             "Cid", "Ann", " 1 ", "hi Cid"};

void Delete(Program& p, const char* name) {
  PlayerRoster& r = p.roster;
  const int row = RowOf(r, name);
  r.deleted.push_back({r.fileRow[row], r.playerText[row][Alias]});
  r.RemovePlayer(row);
}

// The merge of each file as (as read, as edited, as on disk now): the
// sysop's edits, another program's edits written meanwhile through the same
// writers, the keys answered, and what the files hold after the save.
TEST(ChangedOnDisk, MergesAsReadEditedAndOnDisk) {
  const struct {
    const char* what;
    std::function<void(Program&)> edit, game;
    std::string keys;  // answers to the questions, then the key after the report
    std::function<void(Program&)> check;
    std::string shown;  // a text one of the screens shows, if any
  } cases[] = {
      {"only the sysop changed things: no question, no report", [](Program& p) { Stat(p, "Ann Real", Experience) = 7; },
       nullptr, "", [](Program& p) { EXPECT_EQ(Stat(p, "Ann Real", Experience), 7); }, ""},
      {"another player changed there", [](Program& p) { Stat(p, "Ann Real", Experience) = 7; },
       [](Program& p) { Stat(p, "Bob Real", Experience) = 8; }, "x",
       [](Program& p) {
         EXPECT_EQ(Stat(p, "Ann Real", Experience), 7);
         EXPECT_EQ(Stat(p, "Bob Real", Experience), 8);
       },
       "player.dat had changed on disk: merged with your changes (1 changed there)."},
      {"other fields of the same player changed there", [](Program& p) { Text(p, "Ann Real", Alias) = "Annie"; },
       [](Program& p) { Stat(p, "Ann Real", BankPebbles) = 9; }, "x",
       [](Program& p) {
         EXPECT_EQ(Text(p, "Ann Real", Alias), "Annie");
         EXPECT_EQ(Stat(p, "Ann Real", BankPebbles), 9);
       },
       ""},
      {"the same field changed on both sides: Enter keeps the sysop's value",
       [](Program& p) { Stat(p, "Ann Real", Experience) = 7; }, [](Program& p) { Stat(p, "Ann Real", Experience) = 8; },
       "\rx", [](Program& p) { EXPECT_EQ(Stat(p, "Ann Real", Experience), 7); }, ""},
      {"the same field changed on both sides: N takes the disk's",
       [](Program& p) { Stat(p, "Ann Real", Experience) = 7; }, [](Program& p) { Stat(p, "Ann Real", Experience) = 8; },
       "nx", [](Program& p) { EXPECT_EQ(Stat(p, "Ann Real", Experience), 8); }, ""},
      {"status bits merge one by one", [](Program& p) { Stat(p, "Ann Real", StatusFlags) ^= InInn; },
       [](Program& p) { Stat(p, "Ann Real", StatusFlags) ^= PlayedToday; }, "x",
       [](Program& p) { EXPECT_EQ(Stat(p, "Ann Real", StatusFlags), InInn | PlayedToday); }, ""},
      {"a player added there is kept", [](Program& p) { Stat(p, "Ann Real", Experience) = 7; },
       [](Program& p) {
         PlayerRoster& r = p.roster;
         r.AppendPlayer(r, 1);
         r.playerText[4][RealName] = "Dee Real";
       },
       "x",
       [](Program& p) {
         ASSERT_EQ(p.roster.playerCount, 4);
         EXPECT_EQ(p.roster.playerText[4][RealName], "Dee Real");
         EXPECT_EQ(Stat(p, "Ann Real", Experience), 7);
       },
       "player.dat had changed on disk: merged with your changes (1 added)."},
      {"players moved there are found by real name", [](Program& p) { Stat(p, "Cid Real", Strength) = 77; },
       [](Program& p) {
         std::swap(p.roster.playerText[1], p.roster.playerText[3]);
         std::swap(p.roster.playerStats[1], p.roster.playerStats[3]);
       },
       "x",
       [](Program& p) {
         EXPECT_EQ(p.roster.playerText[1][RealName], "Cid Real");
         EXPECT_EQ(p.roster.playerStats[1][Strength], 77);
         EXPECT_EQ(p.roster.playerStats[3][Strength], 107);
       },
       ""},
      {"a deletion here, a change there: both, and the messages purged", [](Program& p) { Delete(p, "Bob Real"); },
       [](Program& p) { Stat(p, "Cid Real", Defence) = 5; }, "x",
       [](Program& p) {
         EXPECT_EQ(p.roster.playerCount, 2);
         EXPECT_EQ(RowOf(p.roster, "Bob Real"), 0);
         EXPECT_EQ(Stat(p, "Cid Real", Defence), 5);
         EXPECT_EQ(ReadBytes(p.gameDir / "messages.dat"), CrLf({"Cid", "Ann", " 1 ", "hi Cid"}));
       },
       ""},
      {"a player changed here is gone there: reported, not put back",
       [](Program& p) { Stat(p, "Bob Real", Experience) = 7; }, [](Program& p) { p.roster.RemovePlayer(2); }, "x",
       [](Program& p) {
         EXPECT_EQ(p.roster.playerCount, 2);
         EXPECT_EQ(RowOf(p.roster, "Bob Real"), 0);
       },
       "Bob Real is gone from player.dat on disk: your changes to it are not saved."},
      {"a player deleted here is gone there already: its messages stay", [](Program& p) { Delete(p, "Bob Real"); },
       [](Program& p) {
         p.roster.RemovePlayer(2);
         p.roster.playerText[2][RealName] = "Renamed";
       },
       "x",
       [](Program& p) {
         EXPECT_EQ(p.roster.playerCount, 2);
         EXPECT_EQ(RowOf(p.roster, "Renamed"), 2);
         EXPECT_EQ(ReadBytes(p.gameDir / "messages.dat"),
                   CrLf({"Bob", "Ann", " 1 ", "hi Bob", "Cid", "Ann", " 1 ", "hi Cid"}));
       },
       "Bob Real is gone from player.dat on disk already."},
      {"fights: each value from the side that changed it", [](Program& p) { p.settings.forestFightsPerDay = 20; },
       [](Program& p) { p.settings.playerFightsPerDay = 3; }, "x",
       [](Program& p) {
         EXPECT_EQ(p.settings.forestFightsPerDay, 20);
         EXPECT_EQ(p.settings.playerFightsPerDay, 3);
       },
       "fights.dat had changed on disk: merged with your changes (1 changed there)."},
      {"locked baud changed on both sides: the question names file and field",
       [](Program& p) { p.settings.lockedBaud = 19200; }, [](Program& p) { p.settings.lockedBaud = 9600; }, "nx",
       [](Program& p) { EXPECT_EQ(p.settings.lockedBaud, 9600); },
       "Changed here and on disk: locked.dat, Locked Baud\nYours  19200 , on disk  9600 . Keep yours? (Y/n)"},
      {"monsters: a name here, a name there",
       [](Program& p) { p.monsters.levels[1].monsters[1].text[MonsterName] = "Ours"; },
       [](Program& p) { p.monsters.levels[1].monsters[2].text[MonsterName] = "Theirs"; }, "x",
       [](Program& p) {
         EXPECT_EQ(p.monsters.levels[1].monsters[1].text[MonsterName], "Ours");
         EXPECT_EQ(p.monsters.levels[1].monsters[2].text[MonsterName], "Theirs");
       },
       "monster.dat had changed on disk: merged with your changes (1 changed there)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Harness h;
    MakeGame(h.base, TwoMessages);
    Load(h.program);
    c.edit(h.program);
    if (c.game) GameChanges(h.base, c.game);
    h.keys.Type(c.keys);
    SaveAll(h.program);
    EXPECT_EQ(h.keys.Remaining(), 0u);
    if (!c.shown.empty()) {
      std::string all;
      for (const Screen& screen : h.log.shown) all += ScreenText(screen);
      EXPECT_NE(all.find(c.shown), std::string::npos) << all;
    }
    Harness after(h.base);
    Load(after.program);
    c.check(after.program);
  }
}

// A bare time stamp change, and a rewrite with the same bytes, ask nothing.
TEST(ChangedOnDisk, SameBytesAskNothing) {
  Harness h;
  MakeGame(h.base, TwoMessages);
  Load(h.program);
  const std::string roster = ReadBytes(h.File("player.dat"));
  fs::last_write_time(h.File("player.dat"), fs::last_write_time(h.File("player.dat")) + std::chrono::hours(1));
  fs::remove(h.File("fights.dat"));
  WriteBytes(h.File("fights.dat"), " 15 " + std::string(10, ' ') + "-1 \r\n");
  h.program.roster.playerText[1][Alias] = "Annie";
  SaveAll(h.program);
  EXPECT_TRUE(h.log.shown.empty()) << "nothing was asked or reported";
  EXPECT_NE(ReadBytes(h.File("player.dat")).find("Annie"), std::string::npos);
}

// Below the quit question, in two rows, one question after the other on
// the same rows; the report takes their place.
TEST(ChangedOnDisk, QuestionsAndReportStandBelowTheMenu) {
  Harness h;
  MakeGame(h.base, TwoMessages);
  Load(h.program);
  Stat(h.program, "Ann Real", Experience) = 7;
  Stat(h.program, "Bob Real", Owies) = 70;
  GameChanges(h.base, [](Program& p) {
    Stat(p, "Ann Real", Experience) = 8;
    Stat(p, "Bob Real", Owies) = 80;
  });
  DrawMainMenu(h.program);
  h.keys.Type("yynx");
  EXPECT_THROW(ConfirmQuit(h.program), QuitRequest);
  ASSERT_EQ(h.log.shown.size(), 4u);
  const Screen& first = h.log.shown[1];
  EXPECT_EQ(Trimmed(first, 15), "Save changes? (Yes, No, Cancel)");
  EXPECT_EQ(Trimmed(first, 16), "Changed here and on disk: Ann Real, Experience");
  EXPECT_EQ(Trimmed(first, 17), "Yours 7, on disk 8. Keep yours? (Y/n)");
  EXPECT_EQ(ColorOf(first, 16, 1), 12);
  EXPECT_EQ(ColorOf(first, 17, 7), 15);
  EXPECT_EQ(Trimmed(h.log.shown[2], 16), "Changed here and on disk: Bob Real, Owies");
  EXPECT_EQ(Trimmed(h.log.shown[2], 17), "Yours 70, on disk 80. Keep yours? (Y/n)");
  const Screen& report = h.log.shown[3];
  EXPECT_EQ(Trimmed(report, 16), "player.dat had changed on disk: merged with your changes (2 changed there).");
  EXPECT_EQ(Trimmed(report, 17), "Press any key to continue...");
  EXPECT_EQ(ColorOf(report, 16, 1), 14);
  Harness after(h.base);
  Load(after.program);
  EXPECT_EQ(Stat(after.program, "Ann Real", Experience), 7);
  EXPECT_EQ(Stat(after.program, "Bob Real", Owies), 80);
}

// From the play-as question below the longest player screen (a dead
// player's, 22 rows), the question and the report take rows 24 and 25 and
// leave row 1 blank: a 24-row terminal showing rows 2-25 shows them all.
TEST(ChangedOnDisk, QuestionsBelowThePlayerEditorFitIn24Rows) {
  Harness h;
  MakeGame(h.base, TwoMessages);
  Load(h.program);
  WriteBytes(h.File("dorinfo1.def"), "");
  WriteBytes(h.File("velk.exe"), "#!/bin/sh\n");
  fs::permissions(h.File("velk.exe"), fs::perms::owner_all);
  h.program.roster.currentPlayer = 1;
  ASSERT_TRUE(h.program.roster.IsDead(1));
  Stat(h.program, "Ann Real", Experience) = 7;
  GameChanges(h.base, [](Program& p) { Stat(p, "Ann Real", Experience) = 8; });
  DrawPlayerEditor(h.program);
  h.keys.Type("y\rx");
  EXPECT_THROW(PlayAsCurrentPlayer(h.program), StartGameRequest);
  ASSERT_EQ(h.log.shown.size(), 3u);
  for (const Screen& screen : {h.log.shown[1], h.log.shown[2]}) EXPECT_EQ(Trimmed(screen, 1), "");
  EXPECT_EQ(Trimmed(h.log.shown[1], 23), "Are you sure you want to play as Ann Real? (y/N)");
  EXPECT_EQ(Trimmed(h.log.shown[1], 24), "Changed here and on disk: Ann Real, Experience");
  EXPECT_EQ(Trimmed(h.log.shown[1], 25), "Yours 7, on disk 8. Keep yours? (Y/n)");
  EXPECT_EQ(Trimmed(h.log.shown[2], 24), "player.dat had changed on disk: merged with your changes (1 changed there).");
  EXPECT_EQ(Trimmed(h.log.shown[2], 25), "Press any key to continue...");
}

// The save's questions and report leave the screen as they found it: the
// message that follows them stands where it would without a merge, in the
// colour its screen had set, and the report's rows are blank again.
TEST(ChangedOnDisk, WhatFollowsTheSaveStandsAsWithoutAMerge) {
  auto playAs = [](bool changedThere) {
    auto h = std::make_unique<Harness>();
    MakeGame(h->base, TwoMessages);
    Load(h->program);
    h->program.roster.currentPlayer = 1;
    Stat(h->program, "Ann Real", Experience) = 7;
    if (changedThere) GameChanges(h->base, [](Program& p) { Stat(p, "Ann Real", Experience) = 8; });
    h->keys.Type(changedThere ? "y\rxx" : "yx");  // play as, keep ours, past the report, past the error
    PlayAsCurrentPlayer(h->program);
    return h;
  };
  const auto plain = playAs(false);
  const auto merged = playAs(true);
  const Screen& expected = plain->log.shown.back();
  const Screen& error = merged->log.shown.back();
  EXPECT_EQ(ScreenText(error), ScreenText(expected));
  for (int row = 1; row <= ScreenRows; ++row) {
    const std::string text = Trimmed(error, row);
    EXPECT_EQ(text.find("Press any key"), std::string::npos) << "row " << row << ": " << text;
    const size_t at = text.find("Error:  No dorinfo1.def or door.sys found.");
    if (at != std::string::npos) {
      EXPECT_EQ(ColorOf(error, row, static_cast<int>(at) + 1), 14);
    }
  }
  EXPECT_NE(ScreenText(error).find("Error:  No dorinfo1.def or door.sys found."), std::string::npos);
}

// A file the other program left unreadable, and still unreadable when read
// again, cannot be merged: the sysop is asked. Y writes the editor's
// version and says so, without claiming a merge; N cancels the save with
// the file untouched and the edit still in memory.
TEST(ChangedOnDisk, AnUnreadableFileOnDiskIsAskedAbout) {
  const std::string cut = " 3 \r\nAnn Real\r\n";
  for (const bool overwrite : {true, false}) {
    SCOPED_TRACE(overwrite ? "y" : "n");
    Harness h;
    MakeGame(h.base, TwoMessages);
    Load(h.program);
    Stat(h.program, "Ann Real", Experience) = 7;
    h.program.monsters.levels[1].monsters[1].text[MonsterName] = "Ours";
    const std::string monsters = ReadBytes(h.File("monster.dat"));
    WriteBytes(h.File("player.dat"), cut);
    h.keys.Type(overwrite ? "yx" : "n");
    if (!overwrite) {
      EXPECT_THROW(SaveAll(h.program), SaveCancelled);
      EXPECT_EQ(ReadBytes(h.File("player.dat")), cut);
      EXPECT_EQ(ReadBytes(h.File("monster.dat")), monsters) << "the files after it are not written";
      EXPECT_EQ(Stat(h.program, "Ann Real", Experience), 7);
      continue;
    }
    SaveAll(h.program);
    const std::string question = ScreenText(h.log.shown[0]);
    EXPECT_NE(question.find("player.dat on disk cannot be read (Error 62), not even after 2 seconds."),
              std::string::npos)
        << question;
    const std::string report = ScreenText(h.log.shown.back());
    EXPECT_NE(report.find("player.dat on disk could not be read (Error 62): yours written over it."), std::string::npos)
        << report;
    EXPECT_EQ(report.find("merged"), std::string::npos) << report;
    Harness after(h.base);
    Load(after.program);
    EXPECT_EQ(after.program.roster.playerCount, 3);
    EXPECT_EQ(Stat(after.program, "Ann Real", Experience), 7);
  }
}

// Cancelling at that question goes back where the save was asked for, with
// every edit kept: the main menu from the quit question, the player editor
// from play-as.
TEST(ChangedOnDisk, ACancelledSaveGoesBackWithTheEditsKept) {
  const struct {
    const char* what;
    std::string keys;
    std::function<void(Program&)> run;
  } cases[] = {
      {"quit", "yn", [](Program& p) { ConfirmQuit(p); }},
      {"play as", "yn", [](Program& p) { PlayAsCurrentPlayer(p); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Harness h;
    MakeGame(h.base, TwoMessages);
    Load(h.program);
    h.program.roster.currentPlayer = 2;
    Stat(h.program, "Bob Real", Experience) = 7;
    WriteBytes(h.File("player.dat"), " 3 \r\n");
    h.keys.Type(c.keys);
    EXPECT_NO_THROW(c.run(h.program));
    EXPECT_EQ(h.keys.Remaining(), 0u);
    EXPECT_EQ(Stat(h.program, "Bob Real", Experience), 7);
    EXPECT_EQ(ReadBytes(h.File("player.dat")), " 3 \r\n");
    EXPECT_EQ(h.program.flags.playersDirty, 1);
  }
}

// Something planted at a data file's name while the sysop worked, that no
// retry could read, is asked about like a file caught mid-rewrite, the
// question naming why. N goes back to the menu with the planted entry as
// it was and every edit in memory; Y writes the sysop's version in its
// place, keeping a regular file in the run (sparse as it was) and removing
// a link or a FIFO itself, never what it leads to.
TEST(ChangedOnDisk, AFileThatCannotBeReadAtTheSaveIsAsked) {
  TempDir outside;
  const fs::path secret = outside.path() / "secret";
  const struct {
    const char* what;
    const char* file;
    std::function<void(const fs::path&)> plant;
    const char* why;
    uintmax_t kept;  // the size of the copy in the run; 0: nothing kept
  } cases[] = {
      {"a sparse player.dat of 64 MiB", "player.dat", [](const fs::path& f) { fs::resize_file(f, 64ull << 20); },
       "(Error 7): larger than its limit of 16 MiB.", 64ull << 20},
      {"a monster.dat of 5 MiB", "monster.dat", [](const fs::path& f) { fs::resize_file(f, 5ull << 20); },
       "(Error 7): larger than its limit of 4 MiB.", 5ull << 20},
      {"another user's link at player.dat", "player.dat",
       [&](const fs::path& f) {
         fs::remove(f);
         WriteBytes(secret, "secret");
         fs::create_symlink(secret, f);
         ASSERT_EQ(lchown(f.c_str(), 65534, 65534), 0);
       },
       "(Error 75): a link owned by another user.", 0},
      {"a FIFO at fights.dat", "fights.dat",
       [](const fs::path& f) {
         fs::remove(f);
         ASSERT_EQ(mkfifo(f.c_str(), 0644), 0);
       },
       "(Error 53): not a regular file.", 0},
  };
  for (const auto& c : cases) {
    for (const bool yes : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (yes ? ", Y" : ", N"));
      if (c.why[7] == '5' && geteuid() != 0) continue;  // giving a link to another user needs root
      Harness h;
      h.program.platform.backups = std::make_shared<BackupRun>("20270104-120000");
      MakeGame(h.base, TwoMessages);
      Load(h.program);
      Text(h.program, "Ann Real", Alias) = "Zed";
      h.program.settings.forestFightsPerDay = 33;
      c.plant(h.File(c.file));
      struct stat planted {};
      ASSERT_EQ(lstat(h.File(c.file).c_str(), &planted), 0);
      h.keys.Type(yes ? "yyx" : "yn");
      if (!yes) {
        EXPECT_NO_THROW(ConfirmQuit(h.program));
        EXPECT_EQ(h.keys.Remaining(), 0u);
        struct stat now {};
        ASSERT_EQ(lstat(h.File(c.file).c_str(), &now), 0);
        EXPECT_EQ(now.st_ino, planted.st_ino);
        EXPECT_EQ(Text(h.program, "Ann Real", Alias), "Zed");
        continue;
      }
      EXPECT_THROW(ConfirmQuit(h.program), QuitRequest);
      EXPECT_EQ(h.keys.Remaining(), 0u);
      std::string shown;
      for (const Screen& s : h.log.shown) shown += ScreenText(s);
      EXPECT_NE(shown.find(std::string(c.file) + " on disk cannot be read " + c.why), std::string::npos) << shown;
      EXPECT_NE(shown.find("Write yours over it? (y/N: N cancels the save, your edits stay)"), std::string::npos);
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(h.File(c.file))));
      if (fs::exists(secret)) {
        EXPECT_EQ(ReadBytes(secret), "secret") << "never followed";
      }
      const fs::path run = h.base / "velkbak" / "20270104-120000" / c.file;
      if (c.kept) {
        EXPECT_EQ(fs::file_size(run), c.kept);
      } else {
        EXPECT_FALSE(fs::exists(fs::symlink_status(run)));
      }
      Harness after(h.base);
      Load(after.program);
      EXPECT_EQ(Text(after.program, "Ann Real", Alias), "Zed");
      EXPECT_EQ(after.program.settings.forestFightsPerDay, 33);
    }
  }
}

// A save that cannot complete (a directory at a data file's name, which Y
// cannot replace) is reported where the save was asked for; every edit
// stays in memory, and once the file is put right a second save writes
// them all. Files the first save wrote count as written: the second one
// finds them as it left them, with nothing to merge or report, and the
// messages of a player deleted are purged once, by the save that gets that
// far.
TEST(ChangedOnDisk, ASaveThatCannotCompleteKeepsTheSession) {
  Harness h;
  MakeGame(h.base, TwoMessages);
  WriteBytes(h.File("dorinfo1.def"), "");
  Load(h.program);
  Text(h.program, "Ann Real", Alias) = "Zed";
  h.program.monsters.levels[1].monsters[1].text[1] = "Orc";
  h.program.settings.lockedBaud = 9600;
  Delete(h.program, "Bob Real");
  h.program.roster.currentPlayer = 1;
  const std::string original = ReadBytes(h.File("player.dat"));
  fs::remove(h.File("player.dat"));
  fs::create_directory(h.File("player.dat"));

  h.keys.Type("yyx");
  ConfirmQuit(h.program);  // returns: back to the menu
  EXPECT_EQ(h.keys.Remaining(), 0u);
  EXPECT_NE(ScreenText(h.log.shown.back()).find("Error 75"), std::string::npos) << ScreenText(h.log.shown.back());
  EXPECT_NE(ScreenText(h.log.shown.back()).find("Nothing is lost"), std::string::npos);
  EXPECT_EQ(Text(h.program, "Ann Real", Alias), "Zed");
  EXPECT_EQ(h.program.monsters.levels[1].monsters[1].text[1], "Orc");

  // Put right, the second save writes everything, asking nothing.
  fs::remove_all(h.File("player.dat"));
  WriteBytes(h.File("player.dat"), original);
  h.keys.Type("y");
  EXPECT_THROW(ConfirmQuit(h.program), QuitRequest);
  EXPECT_EQ(h.keys.Remaining(), 0u);
  Harness after(h.base);
  Load(after.program);
  EXPECT_EQ(Text(after.program, "Ann Real", Alias), "Zed");
  EXPECT_EQ(after.program.monsters.levels[1].monsters[1].text[1], "Orc");
  EXPECT_EQ(after.program.settings.lockedBaud, 9600);
  EXPECT_EQ(RowOf(after.program.roster, "Bob Real"), 0);
  EXPECT_EQ(ReadBytes(h.File("messages.dat")), CrLf({"Cid", "Ann", " 1 ", "hi Cid"}));
}

}  // namespace
}  // namespace velk::test
