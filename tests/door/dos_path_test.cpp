/*
 * Checks the translation between host paths and DOS path text in both directions, and the test for
 * names that DOS can hold. DosFormOf turns a host path and a base into text on drive C:, and
 * HostPathOfDos takes such text back to what lies on disk. The name checks run on text alone,
 * first on single names and then over a whole path.
 */
#include <gtest/gtest.h>

#include "door/dos_path.h"
#include "support/test_support.h"

namespace velk::test {
namespace {

TEST(DosPath, DosFormOfHostDirectories) {
  // The root keeps its backslash because "C:" alone would mean the base; other directories lose a
  // trailing slash.
  const std::pair<fs::path, std::string> cases[] = {
      {"/", "C:\\"},
      {"/doors/velk", "C:\\doors\\velk"},
      {"/doors/velk/", "C:\\doors\\velk"},
      {"bbs/in", "C:\\game\\bbs\\in"},  // relative: from the base
      {"/Mixed Case/x y", "C:\\Mixed Case\\x y"},
      // A doubled slash means one on this host; DOS refuses "\\" in a path.
      {"/doors//velk", "C:\\doors\\velk"},
      {"//doors/velk//", "C:\\doors\\velk"},
      {"bbs//in", "C:\\game\\bbs\\in"},
  };
  for (const auto& [host, dos] : cases) {
    SCOPED_TRACE(host.string());
    EXPECT_EQ(DosFormOf(host, "/game"), dos);
  }
}

TEST(DosPath, RecognisesDriveLetterAndColon) {
  for (const char* yes : {"C:", "c:\\bbs", "Z:x", "d:/"}) EXPECT_TRUE(IsDosForm(yes)) << yes;
  // The first two characters decide: a letter, then a colon. A digit, a leading slash or a colon
  // in third place fails.
  for (const char* no : {"", "C", ":\\bbs", "1:\\x", "/C:", "bbs", "CC:\\"}) EXPECT_FALSE(IsDosForm(no)) << no;
}

TEST(DosPath, DosTextFoundOnDiskWithoutRegardToCase) {
  TempDir dir;
  fs::create_directories(dir.path() / "Bbs" / "Sub");
  std::string dosDir = DosFormOf(dir.path());
  // fs::path counts a trailing slash as an empty last element, so equality here also proves that
  // the closing backslash left nothing behind.
  EXPECT_EQ(HostPathOfDos(dosDir + "\\bBS\\SUB\\", "/"), dir.path() / "Bbs" / "Sub");
  EXPECT_EQ(HostPathOfDos(dosDir + "\\bbs\\\\sub", "/"), dir.path() / "Bbs" / "Sub");
  // The drive letter plays no part; drive-relative text starts at the base.
  EXPECT_EQ(HostPathOfDos("d:bbs\\sub\\", dir.path()), dir.path() / "Bbs" / "Sub");
  EXPECT_EQ(HostPathOfDos("C:\\", dir.path()), fs::path("/"));
  EXPECT_EQ(HostPathOfDos("C:", dir.path()), dir.path());
  // A name that is not there stays as written, so writing there fails.
  EXPECT_EQ(HostPathOfDos(dosDir + "\\Nowhere\\", "/"), dir.path() / "Nowhere");
}

TEST(DosPath, EightDotThreeNames) {
  const std::pair<const char*, bool> names[] = {
      {"BBS", true},        {"bbs", true},        {"DORINFO1.DEF", true},
      {"door.sys", true},   {"A", true},          {"12345678.123", true},
      {"!#$%&'()", true},   {"-@^_`{}~.X", true}, {"\x8e\xff", true},
      {".", true},          {"..", true},         {"longbbsdirectory", false},
      {"123456789", false}, {"NAME.TEXT", false}, {"A.B.C", false},
      {".profile", false},  {"NAME.", false},     {"bbs  ", false},
      {"my bbs", false},    {"A+B", false},       {"A,B", false},
      {"A;B", false},       {"A=B", false},       {"A[1]", false},
      {"A\"B", false},      {"A*", false},        {"A?", false},
      {"A|B", false},       {"A<B", false},       {"A:B", false},
      {"", false},
  };
  for (const auto& [name, dos] : names) EXPECT_EQ(IsDosName(name), dos) << name;
  EXPECT_EQ(NonDosNames("C:\\doors\\longbbsdirectory\\velk\\"), std::vector<std::string>{"longbbsdirectory"});
  EXPECT_EQ(NonDosNames("C:\\"), std::vector<std::string>{});
  // The drive prefix is no part of the first name, ".." passes, and the names come back in path
  // order. The extra parentheses keep the macro from splitting at the comma.
  EXPECT_EQ(NonDosNames("c:my bbs\\..\\door.sys.txt"), (std::vector<std::string>{"my bbs", "door.sys.txt"}));
}

}  // namespace
}  // namespace velk::test
