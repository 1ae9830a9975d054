// The unsaved changes of a session that hangs up: kept in a file of the
// user's own, offered at the next start, and put back through the merge.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <sstream>

#include "commands/commands.h"
#include "console/tty_terminal.h"
#include "program/exits.h"
#include "recovery/unsaved_changes.h"
#include "shell/startup.h"
#include "support/test_support.h"

namespace velk::test {
namespace {

std::string Lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

// Two players; Ann's alias and Bob's weapon are what the tests change.
std::string PlayerFile(const std::string& annAlias, const std::string& bobWeapon) {
  std::vector<std::string> lines{" 2 ", "Ann Real", annAlias, "Stick", "Rags"};
  for (int i = 1; i <= 17; ++i) lines.push_back(" " + std::to_string(i) + " ");
  lines.insert(lines.end(), {"Bob Real", "Bob", bobWeapon, "Hide"});
  for (int i = 1; i <= 17; ++i) lines.push_back(" 0 ");
  return Lines(lines);
}

struct Session : Harness {
  explicit Session(const fs::path& game) : Harness(game) {}
  // Runs the editor on the keys typed; a hang-up comes instead of key
  // number `hangUpAt` (none: the keys end the run).
  void Run(size_t hangUpAt = SIZE_MAX) {
    keys.beforeKey = [&](size_t index, const std::string&) {
      if (index == 0) firstScreen = Row(1) + RowTrimmed(2);  // a question of two rows
      if (index == hangUpAt) throw TerminalHangUp{SIGHUP};
    };
    try {
      RunEditor(console, base, TestPlatform());
    } catch (const TerminalHangUp&) {
      hungUp = true;
    } catch (const QuitRequest&) {
      quit = true;
    }
  }
  std::string firstScreen;
  bool hungUp = false, quit = false;
};

// Ann's alias changed to Zed, then the line drops.
void HangUpWithAnEdit(const fs::path& game) {
  Session s(game);
  s.keys.Type("paZed\rx");  // the line drops instead of the x
  s.Run(6);
  ASSERT_TRUE(s.hungUp);
}

TEST(Unsaved, AHangUpKeepsTheEditsAndTheNextStartPutsThemBack) {
  TempDir dir;
  WriteBytes(dir.path() / "player.dat", PlayerFile("Ann", "Club"));
  WriteBytes(dir.path() / "time.dat", Lines({TestToday}));
  HangUpWithAnEdit(dir.path());
  EXPECT_EQ(ReadBytes(dir.path() / "player.dat"), PlayerFile("Ann", "Club"));
  const fs::path kept = UnsavedPath(dir.path(), UnsavedUser());
  struct stat st {};
  ASSERT_EQ(stat(kept.c_str(), &st), 0) << kept;
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(static_cast<long>(st.st_uid), UnsavedUser());

  // N keeps the file for later; nothing is applied.
  {
    Session s(dir.path());
    s.keys.Type("nqq");
    s.Run();
    EXPECT_EQ(s.firstScreen,
              "Unsaved changes from a session that ended at 2026-12-22 10:00:00 (hang-up): 1 values. Recover them? "
              "(y/N)");
    EXPECT_TRUE(fs::exists(kept));
    EXPECT_EQ(ReadBytes(dir.path() / "player.dat"), PlayerFile("Ann", "Club"));
  }
  // Meanwhile the game changed Bob's weapon: Y merges, the save keeps both.
  WriteBytes(dir.path() / "player.dat", PlayerFile("Ann", "Axe"));
  Session s(dir.path());
  s.keys.Type("y qy");  // a key after the merge's report
  s.Run();
  EXPECT_TRUE(s.quit);
  EXPECT_EQ(ReadBytes(dir.path() / "player.dat"), PlayerFile("Zed", "Axe"));
  EXPECT_FALSE(fs::exists(kept));
}

// Nothing changed, nothing kept: the next start asks nothing.
TEST(Unsaved, AHangUpWithoutEditsKeepsNothing) {
  TempDir dir;
  WriteBytes(dir.path() / "player.dat", PlayerFile("Ann", "Club"));
  WriteBytes(dir.path() / "time.dat", Lines({TestToday}));
  Session s(dir.path());
  s.keys.Type("paAnn\rx");  // the alias typed again as it was
  s.Run(6);
  ASSERT_TRUE(s.hungUp);
  EXPECT_FALSE(fs::exists(UnsavedPath(dir.path(), UnsavedUser())));
}

TEST(Unsaved, AValueTheGameChangedTooIsAsked) {
  for (const auto& [answer, saved] : {std::pair{"y", "Zed"}, std::pair{"n", "Ace"}}) {
    TempDir dir;
    WriteBytes(dir.path() / "player.dat", PlayerFile("Ann", "Club"));
    WriteBytes(dir.path() / "time.dat", Lines({TestToday}));
    HangUpWithAnEdit(dir.path());
    WriteBytes(dir.path() / "player.dat", PlayerFile("Ace", "Club"));
    Session s(dir.path());
    s.keys.Type("y" + std::string(answer) + " qy");
    s.Run();
    EXPECT_EQ(ReadBytes(dir.path() / "player.dat"), PlayerFile(saved, "Club")) << answer;
  }
}

TEST(Unsaved, TheFileRoundTripsAndDamageIsRefusedByName) {
  UnsavedChanges u;
  u.uid = 1234;
  u.endedAt = "2026-12-22 10:00:00";
  u.reason = "hang-up";
  UnsavedFile f;
  f.name = "player.dat";
  f.baseExisted = true;
  f.base = PlayerFile("Ann", "Club");
  f.edited = PlayerFile("Zed", "Club");
  f.fileRows = {0, 1, 2, 3};
  f.deleted = {{3, "Cid\nline"}};
  u.files.push_back(f);
  const std::string bytes = FormatUnsaved(u);
  const UnsavedChanges back = ParseUnsaved(bytes, "here");
  ASSERT_EQ(back.files.size(), 1u);
  EXPECT_EQ(back.uid, 1234);
  EXPECT_EQ(back.endedAt, u.endedAt);
  EXPECT_EQ(back.files[0].edited, f.edited);
  EXPECT_EQ(back.files[0].base, f.base);
  EXPECT_EQ(back.files[0].fileRows, f.fileRows);
  EXPECT_EQ(back.files[0].deleted, f.deleted);
  EXPECT_EQ(CountUnsavedValues(back), 1);

  std::string flipped = bytes;
  flipped[bytes.size() / 2] ^= 1;
  for (const std::string& damaged :
       {bytes.substr(0, bytes.size() - 1), bytes.substr(0, bytes.size() / 2), flipped, "x" + bytes, bytes + "x"}) {
    try {
      ParseUnsaved(damaged, "velkbak/unsaved-1234");
      ADD_FAILURE() << "taken: " << damaged.size() << " bytes";
    } catch (const UnsavedRefused& e) {
      EXPECT_EQ(e.message, "velkedit: velkbak/unsaved-1234 is damaged: not a whole recovery file");
    }
  }
}

TEST(Unsaved, AnotherUsersOrAnOpenFileIsRefused) {
  TempDir dir;
  UnsavedChanges u;
  u.uid = UnsavedUser() + 1;
  const fs::path path = UnsavedPath(dir.path(), UnsavedUser());
  WriteBytes(path, FormatUnsaved(u));
  chmod(path.c_str(), 0600);
  const auto refusal = [&] {
    try {
      ReadUnsaved(dir.path(), UnsavedUser());
    } catch (const UnsavedRefused& e) {
      return e.message;
    }
    return std::string();
  };
  EXPECT_NE(refusal().find(path.string() + " holds another user's changes"), std::string::npos) << refusal();
  chmod(path.c_str(), 0644);
  EXPECT_NE(refusal().find(path.string() + " is not this user's own closed file"), std::string::npos) << refusal();
  if (geteuid() == 0) {
    // Another user's file at this user's name, closed as it should be.
    u.uid = UnsavedUser();
    WriteBytes(path, FormatUnsaved(u));
    chmod(path.c_str(), 0600);
    ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    EXPECT_NE(refusal().find(path.string() + " is not this user's own closed file"), std::string::npos) << refusal();
  }
  // Refused at the start too, by name, and left where it is.
  Session s(dir.path());
  s.keys.Type(" qq");
  s.Run();
  EXPECT_NE(s.firstScreen.find("is not this user's own closed file"), std::string::npos) << s.firstScreen;
  EXPECT_TRUE(fs::exists(path));
}

// The command: list and discard; a damaged file is named, and only discard
// takes it away.
TEST(Unsaved, TheRecoverCommand) {
  TempDir dir;
  WriteBytes(dir.path() / "player.dat", PlayerFile("Ann", "Club"));
  WriteBytes(dir.path() / "time.dat", Lines({TestToday}));
  const auto recover = [&](const std::string& action, std::string& out, std::string& err) {
    std::ostringstream o, e;
    const int status = RecoverCommand(dir.path(), action, TestPlatform(), o, e);
    out = o.str();
    err = e.str();
    return status;
  };
  std::string out, err;
  EXPECT_EQ(recover("list", out, err), 0);
  EXPECT_EQ(err, "velkedit: no unsaved changes are kept here\n");
  EXPECT_EQ(recover("apply", out, err), 1);

  HangUpWithAnEdit(dir.path());
  const fs::path kept = UnsavedPath(dir.path(), UnsavedUser());
  EXPECT_EQ(recover("list", out, err), 0);
  EXPECT_EQ(out, kept.string() + ": a session that ended at 2026-12-22 10:00:00 (hang-up), 1 values in player.dat\n");
  EXPECT_EQ(recover("show", out, err), 0);
  EXPECT_EQ(out, "player.dat: Ann Real changed Player's alias: Ann -> Zed\n");
  // The game changed the alias too: only the editor can ask which stays.
  WriteBytes(dir.path() / "player.dat", PlayerFile("Ace", "Club"));
  EXPECT_EQ(recover("apply", out, err), 1);
  EXPECT_NE(err.find("nothing was written"), std::string::npos) << err;
  EXPECT_EQ(ReadBytes(dir.path() / "player.dat"), PlayerFile("Ace", "Club"));
  EXPECT_TRUE(fs::exists(kept));
  WriteBytes(dir.path() / "player.dat", PlayerFile("Ann", "Club"));
  EXPECT_EQ(recover("discard", out, err), 0);
  EXPECT_FALSE(fs::exists(kept));

  HangUpWithAnEdit(dir.path());
  std::string bytes = ReadBytes(kept);
  WriteBytes(kept, bytes.substr(0, bytes.size() / 2));
  for (const char* action : {"list", "show", "apply"}) {
    EXPECT_EQ(recover(action, out, err), 1) << action;
    EXPECT_EQ(err, "velkedit: " + kept.string() + " is damaged: not a whole recovery file\n") << action;
  }
  EXPECT_EQ(ReadBytes(dir.path() / "player.dat"), PlayerFile("Ann", "Club"));
  EXPECT_EQ(recover("discard", out, err), 0);
  EXPECT_FALSE(fs::exists(kept));
}

}  // namespace
}  // namespace velk::test
