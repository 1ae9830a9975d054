#include "console/terminal_caps.h"

#include "console/terminal_text.h"

namespace velk {

namespace {

// ansi also covers ansi-bbs and ansi.sys; pc3 and cons25 are what a BBS
// sets for a door on Linux and on FreeBSD, whose database entries (where
// installed) describe a PC console, not the caller's client.
constexpr const char* AnsiFamilies[] = {"ansi", "pcansi", "syncterm", "pc3", "cons25"};

const char* const Suggestion =
    "; set TERM to the terminal's type, for example TERM=xterm-256color "
    "(TERM=tmux-256color inside tmux, TERM=ansi for a BBS client)";

}  // namespace

bool IsAnsiFamily(const std::string& term) {
  for (const char* family : AnsiFamilies) {
    if (term.rfind(family, 0) == 0) return true;
  }
  return false;
}

TerminalCaps AnsiCaps() {
  TerminalCaps caps;
  caps.ansiFamily = true;
  // The PC console these clients copy fills erased cells with the colour
  // set, and wraps at once after the last column (scrolling at the corner).
  caps.backColorErase = true;
  caps.autoMargins = true;
  caps.wrapDeferred = false;
  caps.colors = 8;
  caps.lines = 25;
  caps.columns = 80;
  // ANSI.SYS homes the cursor on ESC[2J, others do not: home it first.
  caps.clearScreen = "\x1b[H\x1b[2J";
  caps.clearLine = "\x1b[K";
  caps.resetAttributes = "\x1b[0m";
  caps.bold = "\x1b[1m";
  caps.blink = "\x1b[5m";
  for (int n = 0; n < 8; ++n) {
    caps.foreground[n] = "\x1b[3" + std::to_string(n) + "m";
    caps.background[n] = "\x1b[4" + std::to_string(n) + "m";
  }
  caps.combinedSgr = true;
  // ANSI.SYS resets to light grey on black.
  caps.resetForeground = 7;
  caps.resetBackground = 0;
  // The cursor sequences ANSI.SYS knows, in their shortest forms: a
  // parameter of 1 left out, at the end of a position too.
  caps.position.assign(MaxRows * MaxColumns, std::string());
  for (int r = 0; r < MaxRows; ++r) {
    const std::string row = std::to_string(r + 1);
    for (int c = 0; c < MaxColumns; ++c) {
      const std::string at = c > 0 ? row + ";" + std::to_string(c + 1) : r > 0 ? row : "";
      caps.position[r * MaxColumns + c] = "\x1b[" + at + "H";
    }
  }
  auto counted = [](int n, char final) { return "\x1b[" + (n == 1 ? std::string() : std::to_string(n)) + final; };
  for (int n = 1; n <= MaxColumns; ++n) {
    caps.right[n] = counted(n, 'C');
    caps.left[n] = counted(n, 'D');
  }
  for (int n = 1; n <= MaxRows; ++n) {
    caps.down[n] = counted(n, 'B');
    caps.up[n] = counted(n, 'A');
  }
  caps.home = "\x1b[H";
  caps.carriageReturn = "\r";
  caps.down1 = "\n";
  return caps;
}

TerminalCaps DescribeTerminal(const char* term, std::string& note) {
  if (term == nullptr || *term == '\0') throw TerminalUnusable{std::string("velkedit: TERM is not set") + Suggestion};
  const std::string name(term);
  if (name == "dumb") throw TerminalUnusable{"velkedit: TERM=dumb cannot place the cursor" + std::string(Suggestion)};
  bool found = false;
  TerminalCaps caps = TerminfoCaps(name, found);
  if (IsAnsiFamily(name)) {
    TerminalCaps ansi = AnsiCaps();
    ansi.keys = caps.keys;  // what the database knows of its keys still helps
    if (!found)
      note = "velkedit: TERM=" + EscapedForTerminal(name) +
             " is not in the terminal database; the built-in ANSI description was used";
    return ansi;
  }
  if (!found)
    throw TerminalUnusable{"velkedit: TERM=" + EscapedForTerminal(name) + " is not in the terminal database" +
                           Suggestion};
  if (caps.Position(0, 0).empty())
    throw TerminalUnusable{"velkedit: TERM=" + EscapedForTerminal(name) + " cannot place the cursor" + Suggestion};
  // tmux fills erased cells with the background colour set, though its
  // description does not say so; counting on it saves every blank of a
  // black screen.
  if (name.rfind("tmux", 0) == 0) caps.backColorErase = true;
  return caps;
}

}  // namespace velk
