// Which description a TERM value gets: the terminal database's, the
// built-in ANSI one for BBS client types, or a refusal that names it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "console/terminal_caps.h"
#include "support/test_support.h"

namespace velk {
namespace {

std::string Refusal(const char* term) {
  std::string note;
  try {
    DescribeTerminal(term, note);
  } catch (const TerminalUnusable& e) {
    return e.message;
  }
  return {};
}

TEST(TerminalCaps, RefusedTypesAreNamedWithASuggestion) {
  struct Case {
    const char* term;
    std::string says;
  };
  const Case cases[] = {
      {nullptr, "velkedit: TERM is not set;"},
      {"", "velkedit: TERM is not set;"},
      {"dumb", "velkedit: TERM=dumb cannot place the cursor;"},
      {"no-such-terminal", "velkedit: TERM=no-such-terminal is not in the terminal database;"},
      {"x\x1b]0;t\x07", "velkedit: TERM=x\\x1b]0;t\\x07 is not in the terminal database;"},
  };
  for (const Case& c : cases) {
    const std::string message = Refusal(c.term);
    EXPECT_EQ(message.substr(0, c.says.size()), c.says) << message;
    EXPECT_NE(message.find("TERM=xterm-256color"), std::string::npos) << message;
  }
}

// A description without cursor addressing, made with tic for the test.
TEST(TerminalCaps, ATypeThatCannotPlaceTheCursorIsRefused) {
  test::TempDir dir;
  test::WriteBytes(dir.path() / "glass.src",
                   "velk-glass|a glass teletype,\n\tam, cols#80, lines#24,\n\tcr=\\r, bel=^G,\n");
  const std::string tic =
      "tic -x -o " + dir.path().string() + " " + (dir.path() / "glass.src").string() + " 2>/dev/null";
  if (std::system(tic.c_str()) != 0) GTEST_SKIP() << "tic cannot compile a description";
  const char* before = std::getenv("TERMINFO");
  const std::string saved = before ? before : "";
  setenv("TERMINFO", dir.path().c_str(), 1);
  const std::string message = Refusal("velk-glass");
  if (before)
    setenv("TERMINFO", saved.c_str(), 1);
  else
    unsetenv("TERMINFO");
  EXPECT_EQ(message.substr(0, 47), "velkedit: TERM=velk-glass cannot place the curs") << message;
}

TEST(TerminalCaps, BbsClientTypesGetTheBuiltInDescription) {
  for (const char* term : {"ansi", "ansi-bbs", "pcansi", "syncterm", "syncterm-256color", "pc3", "cons25"}) {
    std::string note;
    const TerminalCaps caps = DescribeTerminal(term, note);
    EXPECT_TRUE(caps.ansiFamily) << term;
    // ANSI.SYS's sequences in their shortest forms, and nothing it lacks.
    EXPECT_EQ(caps.Position(4, 9), "\x1b[5;10H") << term;
    EXPECT_EQ(caps.Position(4, 0), "\x1b[5H") << term;
    EXPECT_EQ(caps.Position(0, 0), "\x1b[H") << term;
    EXPECT_EQ(caps.right[1] + caps.right[12] + caps.up[2] + caps.down[1], "\x1b[C\x1b[12C\x1b[2A\x1b[B") << term;
    EXPECT_TRUE(caps.combinedSgr) << term;
    EXPECT_TRUE(caps.toRow[3].empty() && caps.toColumn[2].empty() && caps.insertLines[1].empty()) << term;
    EXPECT_TRUE(caps.lineDrawingOn.empty() && caps.enterScreen.empty()) << term;
    // Only what the database lacks is said.
    bool inDatabase = false;
    TerminfoCaps(term, inDatabase);
    EXPECT_EQ(note.empty(), inDatabase) << term << ": " << note;
  }
  std::string note;
  // The database's key strings still count: ansi's Insert is ESC [ L.
  const TerminalCaps ansi = DescribeTerminal("ansi", note);
  EXPECT_NE(std::find(ansi.keys.begin(), ansi.keys.end(), std::make_pair(std::string("kich1"), std::string("\x1b[L"))),
            ansi.keys.end());
}

// A PC-console entry under a BBS door's TERM, as a terminal database may
// hold one (written for the test): its clear (ESC c) and font switches are
// not the caller's, its keys still count.
TEST(TerminalCaps, ABbsDoorTypeInTheDatabaseStillGetsTheBuiltInDescription) {
  test::TempDir dir;
  test::WriteBytes(dir.path() / "pc3.src",
                   "pc3|a PC console,\n\tam, bce, cols#80, lines#25, colors#8,\n\tclear=\\Ec, cup=\\E[%i%p1%d;%p2%dH,"
                   "\n\tsmacs=\\E[11m, rmacs=\\E[10m, kf1=\\E[M, khome=\\E[H,\n");
  const std::string tic = "tic -x -o " + dir.path().string() + " " + (dir.path() / "pc3.src").string() + " 2>/dev/null";
  if (std::system(tic.c_str()) != 0) GTEST_SKIP() << "tic cannot compile a description";
  const char* before = std::getenv("TERMINFO");
  const std::string saved = before ? before : "";
  setenv("TERMINFO", dir.path().c_str(), 1);
  std::string note;
  const TerminalCaps caps = DescribeTerminal("pc3", note);
  if (before)
    setenv("TERMINFO", saved.c_str(), 1);
  else
    unsetenv("TERMINFO");
  EXPECT_TRUE(caps.ansiFamily);
  EXPECT_TRUE(note.empty()) << note;
  EXPECT_EQ(caps.clearScreen, "\x1b[H\x1b[2J");
  EXPECT_TRUE(caps.lineDrawingOn.empty() && caps.lineDrawingOff.empty());
  EXPECT_NE(std::find(caps.keys.begin(), caps.keys.end(), std::make_pair(std::string("kf1"), std::string("\x1b[M"))),
            caps.keys.end());
}

TEST(TerminalCaps, FromTheDatabase) {
  std::string note;
  const TerminalCaps xterm = DescribeTerminal("xterm-256color", note);
  EXPECT_FALSE(xterm.ansiFamily);
  EXPECT_TRUE(note.empty());
  EXPECT_EQ(xterm.Position(0, 0), "\x1b[1;1H");
  EXPECT_EQ(xterm.foreground[13], "\x1b[95m");
  EXPECT_TRUE(xterm.backColorErase);
  // tmux clears in the colour set though its description says nothing of it.
  EXPECT_TRUE(DescribeTerminal("tmux-256color", note).backColorErase);
  EXPECT_FALSE(DescribeTerminal("screen-256color", note).backColorErase);
  // Padding is never sent.
  const TerminalCaps vt100 = DescribeTerminal("vt100", note);
  EXPECT_EQ(vt100.clearScreen, "\x1b[H\x1b[J");
  EXPECT_EQ(vt100.colors, 0);
}

}  // namespace
}  // namespace velk
