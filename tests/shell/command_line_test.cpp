#include "shell/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velk {
namespace {

TEST(CommandLine, CommandsOptionsAndMistakes) {
  const struct {
    std::vector<const char*> args;
    int status;          // -1: the editor or a command runs
    bool command;
    const char* dir;
  } cases[] = {
      {{}, -1, false, ""},
      {{"-C", "game"}, -1, false, "game"},
      {{"export", "players"}, -1, true, ""},
      {{"-C", "game", "export", "monsters", "--format", "csv"}, -1, true, "game"},
      {{"export", "settings", "--format=json", "-C", "game"}, -1, true, "game"},
      {{"export", "players", "--format", "text"}, -1, true, ""},
      {{"export", "players", "--format", "ansi", "--top", "5", "--by", "strength"}, -1, true, ""},
      {{"export", "monsters", "--format", "text"}, 2, false, ""},
      {{"export", "players", "--top", "5"}, 2, false, ""},
      {{"export", "players", "--format", "csv", "--by", "Experience"}, 2, false, ""},
      {{"export", "players", "--format", "text", "--by", "StatusFlags"}, 2, false, ""},
      {{"export", "players", "--format", "text", "--top", "0"}, 2, false, ""},
      {{"import", "players", "roster.txt", "--format", "text"}, 2, false, ""},
      {{"import", "players", "roster.csv"}, -1, true, ""},
      {{"import", "players", "-"}, -1, true, ""},
      {{"import", "players", "f.json", "--base", "b.json", "--theirs", "--force"}, -1, true, ""},
      {{"import", "players", "f.json", "--ours"}, 2, false, ""},   // settles nothing without a base
      {{"import", "players", "f.json", "--base", "b.json", "--ours", "--theirs"}, 2, false, ""},
      {{"reset", "--yes", "--force"}, -1, true, ""},
      {{"restore", "20261222-120000", "--yes", "--force"}, -1, true, ""},
      {{"check", "--force"}, 2, false, ""},
      {{"check"}, -1, true, ""},
      {{"reset", "--yes"}, -1, true, ""},
      {{"reset"}, -1, true, ""},   // runs, and refuses without --yes
      {{"log"}, -1, true, ""},
      {{"log", "--since", "2026-12-22", "--player", "Ann", "--format", "json"}, -1, true, ""},
      {{"log", "--since", "2026-12-22T10:00"}, -1, true, ""},
      {{"log", "--since", "yesterday"}, 2, false, ""},
      {{"log", "--format", "csv"}, 2, false, ""},
      {{"--help"}, 0, false, ""},
      {{"--version"}, 0, false, ""},
      {{"--help", "check"}, 2, false, ""},
      {{"export"}, 2, false, ""},
      {{"export", "weapons"}, 2, false, ""},
      {{"export", "players", "--format", "xml"}, 2, false, ""},
      {{"export", "players", "--yes"}, 2, false, ""},
      {{"import", "players"}, 2, false, ""},
      {{"import", "monsters", "m.json"}, 2, false, ""},
      {{"check", "--format", "csv"}, 2, false, ""},
      {{"check", "extra"}, 2, false, ""},
      {{"reset", "--format", "csv"}, 2, false, ""},
      {{"--yes"}, 2, false, ""},
      {{"-C"}, 2, false, ""},
      {{"-C", "a", "-C", "b"}, 2, false, ""},
      {{"--bogus"}, 2, false, ""},
      {{"restart"}, 2, false, ""},
  };
  for (const auto& c : cases) {
    std::vector<const char*> argv = {"velkedit"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    std::string shown;
    for (const char* a : c.args) shown += std::string(a) + " ";
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const CommandLine line = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(line.exitStatus, c.status) << shown;
    EXPECT_EQ(static_cast<bool>(line.command), c.command) << shown;
    if (c.status < 0) {
      EXPECT_EQ(line.gameDir, c.dir) << shown;
    }
    if (c.status == 2) {
      EXPECT_EQ(err.rfind("velkedit: ", 0), 0u) << shown << ": the reason comes first";
      EXPECT_NE(err.find("Usage: velkedit"), std::string::npos) << shown;
    }
    if (c.status != 0) {
      EXPECT_EQ(out, "") << shown;
    }
  }
}

// --charset names the editor's character set; a command draws no screen.
TEST(CommandLine, Charset) {
  const struct {
    std::vector<const char*> args;
    int status;
    const char* charset;
  } cases[] = {
      {{}, -1, ""},
      {{"--charset", "cp437"}, -1, "cp437"},
      {{"--charset=utf-8", "-C", "game"}, -1, "utf-8"},
      {{"-C", "game", "--charset", "ascii"}, -1, "ascii"},
      {{"--charset"}, 2, ""},
      {{"--charset", "latin1"}, 2, ""},
      {{"--charset=cp437", "--charset=ascii"}, 2, ""},
      {{"--charset", "cp437", "check"}, 2, ""},
  };
  for (const auto& c : cases) {
    std::vector<const char*> argv = {"velkedit"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    testing::internal::CaptureStderr();
    const CommandLine line = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    const std::string err = testing::internal::GetCapturedStderr();
    std::string shown;
    for (const char* a : c.args) shown += std::string(a) + " ";
    EXPECT_EQ(line.exitStatus, c.status) << shown;
    if (c.status < 0) {
      EXPECT_EQ(line.charset, c.charset) << shown;
    } else {
      EXPECT_NE(err.find("Usage: velkedit"), std::string::npos) << shown;
    }
  }
}

}  // namespace
}  // namespace velk
