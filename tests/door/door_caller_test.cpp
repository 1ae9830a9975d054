// Drop files as BBSes write them, with the deviations seen in real ones,
// and who of their callers gets in.
#include <gtest/gtest.h>

#include <vector>

#include "door/door_caller.h"

namespace velk {
namespace {

std::string Join(const std::vector<std::string>& lines, const std::string& end = "\r\n") {
  std::string out;
  for (const std::string& line : lines) out += line + end;
  return out;
}

std::string Door32(const std::string& alias, const std::string& level, const std::string& left,
                   const std::string& end = "\r\n", const std::string& handle = "5") {
  return Join({"2", handle, "38400", "Our BBS", "7", "Real Name", alias, level, left, "1", "3"}, end);
}

// 52 lines: 4 node, 10 user, 15 level, 18 seconds, 19 minutes, 20 graphics,
// 21 page length, 35 sysop, 36 alias.
std::string DoorSys(const std::string& user, const std::string& sysop, const std::string& graphics = "GR") {
  std::vector<std::string> lines(52, "0");
  lines[0] = "COM0:";
  lines[3] = "2";
  lines[9] = user;
  lines[14] = "255";
  lines[17] = "2700";
  lines[18] = "45";
  lines[19] = graphics;
  lines[20] = "24";
  lines[34] = sysop;
  lines[35] = "Handle";
  return Join(lines);
}

std::string Dorinfo(const std::string& first, const std::string& last) {
  return Join({"Our BBS", "SYSOP", "PERSON", "COM0", "0 BAUD,N,8,1", "0", first, last, "Town", "1", "100", "30", "-1"});
}

std::string Chain(const std::string& sysopFlag) {
  return Join(
      {"1",       "Alias", "Real Name", "",       "30",     "M",    "0",   "01/01/27", "80", "25",      "255",  "0",
       sysopFlag, "1",     "1",         "1800.0", "gfiles", "data", "log", "38400",    "1",  "Our BBS", "Sysop"},
      "\n");
}

TEST(DropFile, EachFormatAndItsDeviations) {
  struct Case {
    const char* what;
    std::string fileName, text;
    DropFormat format;
    std::string name;
    int level, node, secondsLeft;
    bool ansi;
  };
  const Case cases[] = {
      {"door32", "DOOR32.SYS", Door32("Zed", "100", "45"), DropFormat::Door32Sys, "Zed", 100, 3, 2700, true},
      {"door32, LF, lower case", "door32.sys", Door32("Zed", "100", "45", "\n"), DropFormat::Door32Sys, "Zed", 100, 3,
       2700, true},
      {"door32, seconds on line 9", "door32.sys", Door32("Zed", "100", "2700"), DropFormat::Door32Sys, "Zed", 100, 3,
       2700, true},
      {"door32, blank 12th line, handle -1", "door32.sys", Door32("Zed", "100", "45", "\r\n", "-1") + "\r\n",
       DropFormat::Door32Sys, "Zed", 100, 3, 2700, true},
      {"door.sys, seconds left", "DOOR.SYS", DoorSys("Sysop Person", "Sysop Person"), DropFormat::DoorSys,
       "Sysop Person", 255, 2, 2700, true},
      {"door.sys, no graphics", "DOOR.SYS", DoorSys("A Caller", "Sysop Person", "NG"), DropFormat::DoorSys, "A Caller",
       255, 2, 2700, false},
      {"dorinfo, node from the name", "DORINFO3.DEF", Dorinfo("SYSOP", "PERSON"), DropFormat::Dorinfo, "SYSOP PERSON",
       100, 3, 1800, true},
      {"chain.txt", "CHAIN.TXT", Chain("1"), DropFormat::ChainTxt, "Alias", 255, 0, 1800, true},
      {"door.sys by content", "drop.txt", DoorSys("X", "Y"), DropFormat::DoorSys, "X", 255, 2, 2700, true},
      {"door32 by content", "drop.txt", Door32("Zed", "10", "45"), DropFormat::Door32Sys, "Zed", 10, 3, 2700, true},
  };
  for (const Case& c : cases) {
    const DoorCaller caller = ReadDropFile(c.fileName, c.text);
    EXPECT_EQ(caller.format, c.format) << c.what;
    EXPECT_EQ(caller.name, c.name) << c.what;
    EXPECT_EQ(caller.level, c.level) << c.what;
    EXPECT_EQ(caller.node, c.node) << c.what;
    EXPECT_EQ(caller.secondsLeft, c.secondsLeft) << c.what;
    EXPECT_EQ(caller.ansi, c.ansi) << c.what;
  }
  EXPECT_EQ(ReadDropFile("CHAIN.TXT", Chain("1")).rows, 25);
  EXPECT_THROW(ReadDropFile("DOOR32.SYS", "2\r\n5\r\n"), DropFileUnreadable);
  EXPECT_THROW(ReadDropFile("DOOR32.SYS", Door32("", "100", "45")), DropFileUnreadable);
}

TEST(DropFile, OnlyTheSysopGetsIn) {
  struct Case {
    const char* what;
    std::string fileName, text;
    std::optional<int> doorLevel;
    bool in;
    bool toldHow;  // the refusal says how to let the sysop in
  };
  const Case cases[] = {
      {"chain.txt sysop", "CHAIN.TXT", Chain("1"), std::nullopt, true, false},
      {"chain.txt caller", "CHAIN.TXT", Chain("0"), std::nullopt, false, false},
      {"door.sys, the sysop's name (any case)", "DOOR.SYS", DoorSys("sysop person", "Sysop Person"), std::nullopt, true,
       false},
      {"door.sys caller", "DOOR.SYS", DoorSys("A Caller", "Sysop Person"), std::nullopt, false, false},
      {"dorinfo sysop", "DORINFO1.DEF", Dorinfo("SYSOP", "PERSON"), std::nullopt, true, false},
      {"dorinfo caller", "DORINFO1.DEF", Dorinfo("SYSOP", "PERSONA"), std::nullopt, false, false},
      {"door32 without --door-level", "DOOR32.SYS", Door32("Zed", "255", "45"), std::nullopt, false, true},
      {"door32 at the level", "DOOR32.SYS", Door32("Zed", "255", "45"), 255, true, false},
      {"door32 below it", "DOOR32.SYS", Door32("Zed", "254", "45"), 255, false, false},
      {"door.sys caller at the level", "DOOR.SYS", DoorSys("A Caller", "Sysop Person"), 200, true, false},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_EQ(IsSysop(ReadDropFile(c.fileName, c.text), c.doorLevel, why), c.in) << c.what;
    EXPECT_EQ(why.find("--door-level") != std::string::npos, c.toldHow) << c.what << ": " << why;
  }
}

}  // namespace
}  // namespace velk
