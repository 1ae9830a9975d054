// The terminal database's description of a terminal, turned into ready
// strings. The only code that reads the database; term.h stays in here, as
// its capability macros would clash with every other name.
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "console/terminal_caps.h"
// clang-format off
#include <curses.h>
#include <term.h>
// clang-format on
#undef lines
#undef columns

namespace velk {

namespace {

// Padding ($<5>, $<2*/>) is for slow hardware terminals; nothing here
// sends it.
std::string WithoutPadding(const char* text) {
  std::string out(text);
  for (size_t at = out.find("$<"); at != std::string::npos; at = out.find("$<", at)) {
    // `end` is the first character that cannot belong to a delay. In "$<5>" it is the ">" and four
    // characters go; "$<>" or an unclosed "$<" is ordinary text and is stepped over.
    const size_t end = out.find_first_not_of("0123456789.*/", at + 2);
    if (end == std::string::npos || out[end] != '>' || end == at + 2) {
      at += 2;
      continue;
    }
    out.erase(at, end + 1 - at);
  }
  return out;
}

// tigetstr answers null for a capability the terminal lacks and (char*)-1 for a name that is no
// string capability; neither may be read as text.
bool Has(const char* text) { return text != nullptr && text != reinterpret_cast<char*>(-1); }

std::string String(const char* name) {
  const char* text = tigetstr(name);
  return Has(text) ? WithoutPadding(text) : std::string();
}

// Parameters are filled in first and padding is cut afterwards, so a delay that depends on a
// parameter goes too. An absent capability gives an empty string.
std::string With(const char* name, int a) {
  const char* text = tigetstr(name);
  return Has(text) ? WithoutPadding(tiparm(text, a)) : std::string();
}

std::string With(const char* name, int a, int b) {
  const char* text = tigetstr(name);
  return Has(text) ? WithoutPadding(tiparm(text, a, b)) : std::string();
}

// The key capabilities the key table names.
constexpr const char* KeyCaps[] = {
    "kent", "kbs", "kcbt",  "kcuu1", "kcud1", "kcuf1", "kcub1", "khome", "kend",
    "kpp",  "knp", "kich1", "kdch1", "ka1",   "ka3",   "kb2",   "kc1",   "kc3",
};

void ReadKeys(TerminalCaps& caps) {
  for (const char* name : KeyCaps) {
    std::string sequence = String(name);
    if (!sequence.empty()) caps.keys.emplace_back(name, sequence);
  }
  for (int n = 1; n <= 63; ++n) {
    std::string name = "kf" + std::to_string(n);
    std::string sequence = String(name.c_str());
    if (!sequence.empty()) caps.keys.emplace_back(name, sequence);
  }
}

void ReadMotion(TerminalCaps& caps) {
  // One string for each cell, row by row: row 2, column 5 is at 2 * MaxColumns + 5. Rows and
  // columns count from 0, as cup expects; a capability whose terminal counts from 1 adds the 1
  // itself through %i.
  caps.position.assign(MaxRows * MaxColumns, std::string());
  for (int r = 0; r < MaxRows; ++r)
    for (int c = 0; c < MaxColumns; ++c) caps.position[r * MaxColumns + c] = With("cup", r, c);
  caps.home = String("home");
  caps.carriageReturn = String("cr");
  caps.down1 = String("cud1");
  caps.up1 = String("cuu1");
  caps.left1 = String("cub1");
  caps.right1 = String("cuf1");
  // Distances start at 1, so entry 0 of these tables is not filled; the absolute toColumn and
  // toRow below start at 0.
  for (int n = 1; n <= MaxColumns; ++n) {
    caps.right[n] = With("cuf", n);
    caps.left[n] = With("cub", n);
  }
  for (int n = 0; n < MaxColumns; ++n) caps.toColumn[n] = With("hpa", n);
  for (int n = 1; n <= MaxRows; ++n) {
    caps.down[n] = With("cud", n);
    caps.up[n] = With("cuu", n);
  }
  for (int n = 0; n < MaxRows; ++n) caps.toRow[n] = With("vpa", n);
  const std::string insert1 = String("il1"), delete1 = String("dl1");
  for (int n = 1; n <= MaxRows; ++n) {
    caps.insertLines[n] = With("il", n);
    caps.deleteLines[n] = With("dl", n);
    // A terminal may have only the one-line forms il1 and dl1; they can stand in for a count of 1
    // and no other.
    if (caps.insertLines[n].empty() && n == 1) caps.insertLines[n] = insert1;
    if (caps.deleteLines[n].empty() && n == 1) caps.deleteLines[n] = delete1;
  }
}

void ReadLineDrawing(TerminalCaps& caps) {
  caps.lineDrawingOn = String("smacs");
  caps.lineDrawingOff = String("rmacs");
  caps.lineDrawingSetup = String("enacs");
  // Without both switches line drawing could not be turned on and off again, so the letter table
  // stays as it was constructed.
  if (caps.lineDrawingOn.empty() || caps.lineDrawingOff.empty()) return;
  // acsc pairs each VT100 letter with the character that draws it here.
  const std::string pairs = String("acsc");
  // Stepping by two keeps letter and glyph together: "q-x|" maps q to - and x to |. An odd
  // character at the end is ignored.
  for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
    const unsigned char letter = static_cast<unsigned char>(pairs[i]);
    if (letter < 128) caps.lineDrawing[letter] = pairs[i + 1];
  }
}

}  // namespace

TerminalCaps TerminfoCaps(const std::string& term, bool& found) {
  TerminalCaps caps;
  int fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  int err = 0;
  // Makes the entry current in the global cur_term, which the lookups below read. With `err`
  // given, a failure comes back as a result; with a null pointer setupterm would print a message
  // and exit.
  found = setupterm(term.c_str(), fd, &err) == OK;
  if (fd >= 0) close(fd);
  if (!found) return caps;

  caps.backColorErase = tigetflag("bce") > 0;
  caps.autoMargins = tigetflag("am") > 0;
  caps.wrapDeferred = tigetflag("xenl") > 0;
  // tigetnum gives -1 for an absent number and -2 for a name that is no number, hence the floor of
  // 0.
  caps.colors = std::max(0, tigetnum("colors"));
  caps.lines = std::max(0, tigetnum("lines"));
  caps.columns = std::max(0, tigetnum("cols"));
  caps.clearScreen = String("clear");
  caps.clearToEnd = String("ed");
  caps.clearLine = String("el");
  caps.resetAttributes = String("sgr0");
  caps.bold = String("bold");
  caps.blink = String("blink");
  if (caps.colors >= 8) {
    // A count of 256 fills 16 foregrounds and a count of 8 fills 8; backgrounds stop at 8 either
    // way.
    const int count = caps.colors >= 16 ? 16 : 8;
    for (int n = 0; n < count; ++n) caps.foreground[n] = With("setaf", n);
    for (int n = 0; n < 8; ++n) caps.background[n] = With("setab", n);
    // A color count is no use unless both setaf and setab exist, so one missing means no color at
    // all.
    if (caps.foreground[0].empty() || caps.background[0].empty()) caps.colors = 0;
  } else {
    caps.colors = 0;
  }
  caps.enterScreen = String("smcup");
  caps.leaveScreen = String("rmcup");
  ReadLineDrawing(caps);
  ReadMotion(caps);
  ReadKeys(caps);
  // Comes after the last lookup, as they all need the entry; `caps` holds its own strings and
  // outlives it.
  del_curterm(cur_term);
  return caps;
}

}  // namespace velk
