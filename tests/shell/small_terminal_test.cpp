// Every screen at 80x24: a 24-row terminal shows 24 of the 25 rows, and on
// every screen of a session that goes through all of them, every row
// holding text and the cursor's row are among them.
#include <gtest/gtest.h>

#include <algorithm>

#include "console/screen_frame.h"
#include "door/batch_wizard.h"
#include "monsters/monster_fixture.h"
#include "program/exits.h"
#include "roster/player_file.h"
#include "shell/fatal_report.h"
#include "shell/startup.h"
#include "support/test_support.h"

namespace velk::test {
namespace {

bool HoldsText(const Screen& s, int r) {
  for (int c = 1; c <= ScreenColumns; ++c) {
    const uint8_t ch = s.At(r, c).ch;
    if (ch != ' ' && ch != 0 && ch != 0xFF) return true;
  }
  return false;
}

std::string Dump(const Screen& s) {
  std::string out;
  for (int r = 1; r <= ScreenRows; ++r) out += std::to_string(r) + "|" + Trimmed(s, r) + "\n";
  return out;
}

// Checks each screen it is given as a 24-row terminal shows it.
struct TwentyFourRows {
  void Check(const Screen& s) {
    for (int r = 1; r <= ScreenRows; ++r) seen += Trimmed(s, r) + "\n";
    bottomRowPrompt = bottomRowPrompt || s.row == ScreenRows;
    const std::vector<int> shown = ShownRows(s, LeastRows);
    auto isShown = [&](int r) { return std::find(shown.begin(), shown.end(), r) != shown.end(); };
    bool allText = true;
    for (int r = 1; r <= ScreenRows; ++r) allText = allText && HoldsText(s, r);
    for (int r = 1; r <= ScreenRows; ++r) {
      if (!isShown(r) && (HoldsText(s, r) && !allText))
        problems.push_back("row " + std::to_string(r) + " left out:\n" + Dump(s));
    }
    if (!isShown(s.row)) problems.push_back("the cursor's row left out:\n" + Dump(s));
  }
  std::string seen;  // every row of every screen
  bool bottomRowPrompt = false;
  std::vector<std::string> problems;
};

TEST(SmallTerminal, EveryScreenOfASessionFitsIn24Rows) {
  Harness h;
  // Two players, the second one dead; a monster level of 20.
  h.program.roster.Reset(2);
  for (int p = 1; p <= 2; ++p) {
    h.program.roster.playerText[p][RealName] = "Real " + std::to_string(p);
    h.program.roster.playerText[p][Alias] = "Alias " + std::to_string(p);
    h.program.roster.playerStats[p][MaxOwies] = 100;
    h.program.roster.playerStats[p][Owies] = p == 2 ? 100 : 10;
  }
  SaveRoster(h.program);
  WriteBytes(h.File("monster.dat"), NormalMonsterFile({20, 3, 0, 0, 0, 0, 0, 0, 0, 0}));
  fs::create_directory(h.File("bbs"));
  ScriptedKeys& keys = h.keys;

  keys.Add(ExtendedKey(scan::F1));  // the main menu's help
  keys.Type("x");
  keys.Type(
      "l2400\r"
      "f"
      "cfpdq");  // main menu prompt, configuration
  keys.Type(
      "px"
      "!n"
      "pn");             // warning, editor, its two questions
  keys.Add(RightKey());  // the dead player
  keys.Type(
      "t"
      "aZed\r");
  keys.Type(
      "/Nobody\rx"
      "#9\rx");                     // find and go to, both refused
  keys.Add(ExtendedKey(scan::F1));  // the editor's help
  keys.Type(
      "x"
      "l");  // the player list, its help and find
  keys.Add(ExtendedKey(scan::F1));
  keys.Type(
      "x"
      "/Nobody\rx"
      "q"
      "q");
  keys.Type("m");  // the monster editor, a long level
  for (int i = 0; i < 17; ++i) keys.Add(DownKey());
  keys.Type("eHydra\r");
  keys.Add(RightKey());  // a short level: E prompts on row 25
  keys.Type(
      "eOgre\r"
      "q");
  keys.Type("u\r" + std::string(10, '\r') + "bbs\rDOOR.SYS\ryx");  // the wizard, questions repeated
  keys.Type("qc");                                                 // "Save changes?", cancelled
  keys.Type("rn");                                                 // the reset warning, declined
  keys.Type("q");
  EXPECT_THROW(RunEditor(h.console, h.base, h.program.platform), QuitRequest);
  EXPECT_EQ(keys.Remaining(), 0u);

  // A fatal error report after the wizard's screen.
  keys.Type("\r" + std::string(10, '\r') + "no-such-dir\rDOOR.SYS\ry");
  try {
    RunBatchFileWizard(h.program);
    ADD_FAILURE() << "the wizard wrote into a missing directory";
  } catch (const FatalError& e) {
    ShowFatalError(h.console, e);
    h.console.Present();
  }
  TwentyFourRows display;
  for (const Screen& shown : h.log.shown) display.Check(shown);
  for (const std::string& problem : display.problems) ADD_FAILURE() << problem;
  // The session did go through every screen and question.
  for (const char* text : {"Enter locked baud rate", "Velkmoor General Configuration", "Player maintenance",
                           "Are you sure you want to delete", "Are you sure you want to play as", "Played Today",
                           "Velkmoor Monster Editor", "Edit MONSTER.DAT", "What is the path", "has been created",
                           "Save changes?", "WARNING: This will erase", "Error 76", "Find: Nobody", "Not found",
                           "There is no player 9.", "Velkmoor Player List", "Press any key to go back."}) {
    EXPECT_NE(display.seen.find(text), std::string::npos) << text;
  }
  EXPECT_TRUE(display.bottomRowPrompt) << "no prompt on row 25";
}

}  // namespace
}  // namespace velk::test
