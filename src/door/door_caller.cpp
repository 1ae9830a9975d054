#include "door/door_caller.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace velk {

namespace {

// A day in minutes: a DOOR32.SYS time left above it is in seconds, as some
// BBSes write it.
constexpr long MinutesInADay = 24 * 60;

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

std::string Trimmed(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") + 1 - first);
}

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// Line `n` (from 1), trimmed; empty when the file is shorter.
std::string Line(const std::vector<std::string>& lines, size_t n) {
  return n >= 1 && n <= lines.size() ? Trimmed(lines[n - 1]) : std::string();
}

long Number(const std::vector<std::string>& lines, size_t n, long otherwise) {
  const std::string text = Line(lines, n);
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  return text.empty() || end == text.c_str() ? otherwise : std::lround(value);
}

// Where a line of each format is, by its use.
struct Layout {
  DropFormat format;
  size_t leastLines;
  size_t name, level, node, seconds, minutes, emulation, rows, columns, sysopName, sysopLastName, sysopFlag;
  size_t nameLast;  // DORINFO: the caller's last name, after the first
};

// clang-format off
constexpr Layout Layouts[] = {
    //                           lines name lvl node sec min emu rows cols sysop last flag nameLast
    {DropFormat::Door32Sys,       11,   7,  8,  11,  0,  9,  10,  0,   0,   0,    0,   0,   0},
    {DropFormat::DoorSys,         20,  10, 15,   4, 18, 19,  20, 21,   0,  35,    0,   0,   0},
    {DropFormat::Dorinfo,         11,   7, 11,   0,  0, 12,  10,  0,   0,   2,    3,   0,   8},
    {DropFormat::ChainTxt,        16,   2, 11,   0, 16,  0,  14, 10,   9,   0,    0,  13,   0},
};
// clang-format on

const Layout& LayoutOf(DropFormat format) {
  for (const Layout& l : Layouts)
    if (l.format == format) return l;
  return Layouts[0];
}

std::optional<DropFormat> FormatByName(const std::string& fileName) {
  const std::string name = Lower(fileName);
  if (name == "door32.sys") return DropFormat::Door32Sys;
  if (name == "door.sys") return DropFormat::DoorSys;
  if (name == "chain.txt") return DropFormat::ChainTxt;
  if (name.size() == 12 && name.rfind("dorinfo", 0) == 0 && name.substr(8) == ".def") return DropFormat::Dorinfo;
  return std::nullopt;
}

// A file under another name: DOOR.SYS starts with its COM port ("COM1:"),
// DOOR32.SYS with a comm type of one digit, CHAIN.TXT with the user's
// number and runs past 16 lines; the rest is DORINFO.
DropFormat FormatByContent(const std::vector<std::string>& lines) {
  const std::string first = Lower(Line(lines, 1));
  if (first.rfind("com", 0) == 0 && first.back() == ':') return DropFormat::DoorSys;
  if (first.size() == 1 && lines.size() <= 12) return DropFormat::Door32Sys;
  if (lines.size() >= 16) return DropFormat::ChainTxt;
  return DropFormat::Dorinfo;
}

bool AnsiEmulation(DropFormat format, const std::string& value) {
  if (format == DropFormat::DoorSys) return Lower(value) != "ng";
  return std::atoi(value.c_str()) != 0;
}

int DorinfoNode(const std::string& fileName) {
  if (fileName.size() < 8) return 0;
  const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(fileName[7])));
  if (c >= '1' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  return 0;
}

}  // namespace

DoorCaller ReadDropFile(const std::string& fileName, const std::string& text) {
  const std::vector<std::string> lines = LinesOf(text);
  const DropFormat format = FormatByName(fileName).value_or(FormatByContent(lines));
  const Layout& l = LayoutOf(format);
  if (lines.size() < l.leastLines)
    throw DropFileUnreadable{"velkedit: --door " + fileName + ": " + std::to_string(lines.size()) +
                             " lines, too few for its kind of drop file"};
  DoorCaller c;
  c.format = format;
  c.name = Line(lines, l.name);
  if (l.nameLast) c.name = Trimmed(c.name + " " + Line(lines, l.nameLast));
  c.level = static_cast<int>(Number(lines, l.level, 0));
  c.node = l.node ? static_cast<int>(Number(lines, l.node, 0)) : 0;
  if (format == DropFormat::Dorinfo) c.node = DorinfoNode(fileName);
  if (l.seconds) c.secondsLeft = static_cast<int>(Number(lines, l.seconds, -1));
  if (c.secondsLeft < 0 && l.minutes) {
    const long minutes = Number(lines, l.minutes, -1);
    const bool inSeconds = format == DropFormat::Door32Sys && minutes > MinutesInADay;
    if (minutes >= 0) c.secondsLeft = static_cast<int>(inSeconds ? minutes : minutes * 60);
  }
  c.ansi = AnsiEmulation(format, Line(lines, l.emulation));
  if (l.rows) c.rows = static_cast<int>(Number(lines, l.rows, 0));
  if (l.columns) c.columns = static_cast<int>(Number(lines, l.columns, 0));
  if (l.sysopName) c.sysopName = Trimmed(Line(lines, l.sysopName) + " " + Line(lines, l.sysopLastName));
  if (l.sysopFlag) c.sysopFlag = Number(lines, l.sysopFlag, 0) != 0;
  if (c.name.empty()) throw DropFileUnreadable{"velkedit: --door " + fileName + ": no caller's name in it"};
  return c;
}

bool IsSysop(const DoorCaller& caller, std::optional<int> doorLevel, std::string& why) {
  if (caller.sysopFlag.value_or(false)) return true;
  if (!caller.sysopName.empty() && Lower(caller.name) == Lower(caller.sysopName)) return true;
  if (doorLevel) return caller.level >= *doorLevel;
  if (!caller.sysopFlag && caller.sysopName.empty())
    why =
        "velkedit: the drop file names no sysop: give --door-level N (the sysop's security level) to let the "
        "sysop in";
  return false;
}

}  // namespace velk
