#include "shell/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace velk {
namespace {

TEST(CommandLine, CommandsOptionsAndMistakes) {
  const struct {
    std::vector<const char*> args;
    int status;  // -1: the editor or a command runs
    bool command;
    const char* dir;
    const char* reason;  // of a usage error (status 2)
  } cases[] = {
      {{}, -1, false, "", ""},
      {{"-C", "game"}, -1, false, "game", ""},
      {{"export", "players"}, -1, true, "", ""},
      {{"-C", "game", "export", "monsters", "--format", "csv"}, -1, true, "game", ""},
      {{"export", "settings", "--format=json", "-C", "game"}, -1, true, "game", ""},
      {{"import", "players", "roster.csv"}, -1, true, "", ""},
      {{"import", "players", "-"}, -1, true, "", ""},
      {{"check"}, -1, true, "", ""},
      {{"reset", "--yes"}, -1, true, "", ""},
      {{"reset"}, -1, true, "", ""},  // runs, and refuses without --yes
      {{"--help"}, 0, false, "", ""},
      {{"-h"}, 0, false, "", ""},
      {{"--version"}, 0, false, "", ""},
      {{"-V"}, 0, false, "", ""},
      {{"--help", "check"}, 2, false, "", "--help stands alone"},
      {{"-V", "-C", "game"}, 2, false, "", "--version stands alone"},
      {{"export"}, 2, false, "", "export: say what to export: players, monsters or settings"},
      {{"export", "weapons"}, 2, false, "", "export: weapons cannot be exported: say players, monsters or settings"},
      {{"export", "players", "--format", "xml"}, 2, false, "", "--format xml: say json, csv, text or ansi"},
      {{"export", "players", "--format"}, 2, false, "", "--format: say which format"},
      {{"export", "players", "--format=csv", "--format=csv"}, 2, false, "", "--format: given twice"},
      {{"export", "players", "--yes"}, 2, false, "", "export: --yes is not an option of export"},
      {{"import"}, 2, false, "", "import: say what to import: players"},
      {{"import", "players"}, 2, false, "", "import: say which file to import the players from (- for standard input)"},
      {{"import", "monsters", "m.json"}, 2, false, "", "import: monsters cannot be imported, only players"},
      {{"import", "players", "a.json", "b.json"}, 2, false, "", "import: b.json is not expected here"},
      {{"check", "--format", "csv"}, 2, false, "", "check: --format is not an option of check"},
      {{"check", "extra"}, 2, false, "", "check: extra is not expected here"},
      {{"reset", "--format", "csv"}, 2, false, "", "reset: --format is not an option of reset"},
      {{"restore", "--yes"}, 2, false, "", "restore: --yes goes with the run to put back (restore RUN --yes)"},
      {{"--yes"}, 2, false, "", "--yes: no such option"},
      {{"--door", "DOOR32.SYS", "--door-level", "90", "--idle", "2.5"}, -1, false, "", ""},
      {{"--door-level", "90"}, 2, false, "", "--door-level and --idle go with --door FILE"},
      {{"--door", "door.sys", "--idle", "0"},
       2,
       false,
       "",
       "--idle 0: say how many minutes, more than 0 and at most 1440"},
      {{"--door", "door.sys", "--door-level", "high"},
       2,
       false,
       "",
       "--door-level high: say the sysop's security level, a whole number"},
      {{"--door"}, 2, false, "", "--door: say which drop file"},
      {{"check", "--door", "door.sys"},
       2,
       false,
       "",
       "--door, --door-level and --idle belong to the editor, not to a command"},
      {{"-C"}, 2, false, "", "-C: say which game directory"},
      // Every option's missing value in plain words, never the parser's.
      {{"export", "players", "--format", "text", "--top"}, 2, false, "", "--top: say how many players, 1 to 908"},
      {{"export", "players", "--format", "text", "--by"},
       2,
       false,
       "",
       "--by: say which field to rank by, for example Experience"},
      {{"import", "players", "x.json", "--base"}, 2, false, "", "--base: say which export the file was edited from"},
      {{"log", "--since"}, 2, false, "", "--since: say a date, for example 2026-12-01"},
      {{"log", "--until"}, 2, false, "", "--until: say a date, for example 2026-12-31"},
      {{"log", "--player"}, 2, false, "", "--player: say whose records: a real name or an alias"},
      {{"recover", "frob"}, 2, false, "", "recover: say list, show, apply or discard"},
      {{"-C", "a", "-C", "b"}, 2, false, "", "-C: given twice"},
      {{"export", "players", "--format", "text", "--top", "5", "--top", "6"}, 2, false, "", "--top: given twice"},
      {{"recover", "list", "show"}, 2, false, "", "recover: show is not expected here"},
      // A flag given a value, which the parser would word itself.
      {{"reset", "--yes=maybe"}, 2, false, "", "--yes takes no value"},
      {{"--help=x"}, 2, false, "", "--help takes no value"},
      {{"--bogus"}, 2, false, "", "--bogus: no such option"},
      {{"restart"},
       2,
       false,
       "",
       "restart: no such command; the commands are export, import, check, reset, restore, recover and log"},
      {{"check\x1b[2J"},
       2,
       false,
       "",
       "check\\x1b[2J: no such command; the commands are export, import, check, reset, restore, recover and log"},
      {{"export", "players", "--format", "text"}, -1, true, "", ""},
      {{"export", "players", "--format", "ansi", "--top", "5", "--by", "strength"}, -1, true, "", ""},
      {{"export", "monsters", "--format", "text"}, 2, false, "", "export: --format text and ansi are for players"},
      {{"export", "players", "--top", "5"}, 2, false, "", "export: --top and --by go with --format text or ansi"},
      {{"export", "players", "--format", "csv", "--by", "Experience"},
       2,
       false,
       "",
       "export: --top and --by go with --format text or ansi"},
      {{"export", "players", "--format", "text", "--by", "StatusFlags"},
       2,
       false,
       "",
       "--by: no field StatusFlags to rank by"},
      {{"export", "players", "--format", "text", "--top", "0"}, 2, false, "", "--top: say how many players, 1 to 908"},
      {{"import", "players", "roster.txt", "--format", "text"}, 2, false, "", "--format text: say json or csv"},
      {{"import", "players", "f.json", "--base", "b.json", "--theirs", "--force"}, -1, true, "", ""},
      {{"import", "players", "f.json", "--ours"}, 2, false, "", "import: --theirs and --ours go with --base"},
      {{"import", "players", "f.json", "--base", "b.json", "--ours", "--theirs"},
       2,
       false,
       "",
       "import: --theirs or --ours, not both"},
      {{"import", "players", "f.json", "--base", "a.json", "--base", "b.json"}, 2, false, "", "--base: given twice"},
      {{"reset", "--yes", "--force"}, -1, true, "", ""},
      {{"restore", "20261222-120000", "--yes", "--force"}, -1, true, "", ""},
      {{"check", "--force"}, 2, false, "", "check: --force is not an option of check"},
      {{"log"}, -1, true, "", ""},
      {{"log", "--since", "2026-12-22", "--player", "Ann", "--format", "json"}, -1, true, "", ""},
      {{"log", "--since", "2026-12-22T10:00"}, -1, true, "", ""},
      {{"log", "--since", "yesterday"},
       2,
       false,
       "",
       "--since: say a real date YYYY-MM-DD, maybe with THH:MM or THH:MM:SS"},
      {{"log", "--until", "2027-02-30"},
       2,
       false,
       "",
       "--until: say a real date YYYY-MM-DD, maybe with THH:MM or THH:MM:SS"},
      {{"log", "--since", "2026-12-01", "--until", "2026-12-22T23:59:59"}, -1, true, "", ""},
      {{"log", "--format", "csv"}, 2, false, "", "--format csv: say text or json"},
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
      EXPECT_EQ(err, std::string("velkedit: ") + c.reason + "\nTry 'velkedit --help'.\n") << shown;
    }
    if (c.status != 0) {
      EXPECT_EQ(out, "") << shown;
    }
  }
}

TEST(CommandLine, HelpAndVersionOnStandardOutput) {
  for (const char* option : {"-h", "--help", "-V", "--version"}) {
    const char* argv[] = {"velkedit", option};
    testing::internal::CaptureStdout();
    ParseCommandLine(2, argv);
    const std::string out = testing::internal::GetCapturedStdout();
    const bool help = option[1] == 'h' || option[2] == 'h';
    EXPECT_EQ(out.rfind(help ? "Usage: velkedit" : "velkedit " VELK_VERSION "\n", 0), 0u) << option;
  }
}

// --charset names the editor's character set; a command draws no screen.
// The drop file is named from where the editor was started, as FILE and
// BASE are: -C does not move it.
TEST(CommandLine, DoorOptions) {
  const char* argv[] = {"velkedit", "-C", "game", "--door", "DOOR32.SYS", "--door-level", "90", "--idle", "2.5"};
  const CommandLine line = ParseCommandLine(9, argv);
  EXPECT_EQ(line.exitStatus, -1);
  EXPECT_EQ(line.door, std::filesystem::current_path() / "DOOR32.SYS");
  EXPECT_EQ(line.doorLevel, 90);
  EXPECT_EQ(line.idleMinutes, 2.5);
  const char* plain[] = {"velkedit"};
  EXPECT_TRUE(ParseCommandLine(1, plain).door.empty());
  EXPECT_EQ(ParseCommandLine(1, plain).idleMinutes, 5);
}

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
      EXPECT_NE(err.find("Try 'velkedit --help'."), std::string::npos) << shown;
    }
  }
}

struct Captured {
  CommandLine line;
  std::string out, err;
};

Captured Parse(const std::vector<std::string>& args) {
  std::vector<const char*> argv = {"velkedit"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  CommandLine line = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
  std::string out = testing::internal::GetCapturedStdout();
  return {std::move(line), std::move(out), testing::internal::GetCapturedStderr()};
}

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// The usage lines of --help, a line broken to fit joined again.
std::vector<std::string> HelpSynopsis() {
  std::istringstream help(Parse({"--help"}).out);
  std::vector<std::string> lines;
  for (std::string line; std::getline(help, line) && !line.empty();) {
    if (lines.empty()) line = line.substr(std::string("Usage:").size());
    std::string joined;
    for (const std::string& w : Words(line)) joined += (joined.empty() ? "" : " ") + w;
    if (joined.rfind("velkedit", 0) == 0)
      lines.push_back(joined);
    else
      lines.back() += " " + joined;
  }
  return lines;
}

// A request line's arguments; quotes keep blanks in one.
std::vector<std::string> RequestArguments(const std::string& rest) {
  std::vector<std::string> args;
  std::string arg;
  bool quoted = false, any = false;
  for (char c : rest) {
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if (c == ' ' && !quoted) {
      if (any) args.push_back(arg);
      arg.clear();
      any = false;
    } else {
      arg += c;
      any = true;
    }
  }
  if (any) args.push_back(arg);
  return args;
}

// The manual's SYNOPSIS as it reads, one line per form; what stands in
// italics (what the user fills in) in capitals, as --help writes it.
std::vector<std::string> ManualSynopsis() {
  std::ifstream manual(VELK_MANUAL);
  EXPECT_TRUE(manual) << VELK_MANUAL;
  std::vector<std::string> lines;
  std::string current;
  bool inSynopsis = false;
  for (std::string source; std::getline(manual, source);) {
    for (size_t at; (at = source.find("\\-")) != std::string::npos;) source.replace(at, 2, "-");
    if (source.rfind(".SH", 0) == 0) {
      if (inSynopsis) break;
      inSynopsis = source == ".SH SYNOPSIS";
      continue;
    }
    if (!inSynopsis) continue;
    if (source == ".br") {
      lines.push_back(current);
      current.clear();
      continue;
    }
    std::string text;
    if (source[0] != '.') {
      text = source;
    } else {
      const std::string request = source.substr(1, source.find(' ') - 1);
      const std::vector<std::string> args = RequestArguments(source.substr(request.size() + 1));
      for (size_t i = 0; i < args.size(); ++i) {
        // .B and .I set all their words in one font; the others alternate.
        const char font = request.size() == 1 ? request[0] : request[i % 2];
        std::string arg = args[i];
        if (font == 'I')
          for (char& c : arg) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        text += (request.size() == 1 && i > 0 ? " " : "") + arg;
      }
    }
    current += (current.empty() ? "" : " ") + text;
  }
  if (!current.empty()) lines.push_back(current);
  return lines;
}

// What --help shows is what the manual's synopsis says, form for form, and
// every line of it fits a terminal of 80 columns.
TEST(CommandLine, HelpIsTheManualsSynopsis) {
  const std::vector<std::string> manual = ManualSynopsis();
  ASSERT_GE(manual.size(), 3u);
  EXPECT_EQ(HelpSynopsis(), manual);
  std::istringstream help(Parse({"--help"}).out);
  for (std::string line; std::getline(help, line);) EXPECT_LE(line.size(), 79u) << line;
}

// Every option --help names for the editor or a command is the parser's
// there: a value left out or given to a flag is told in plain words, never
// as "not an option"; and the commands --help names are those the parser
// knows.
TEST(CommandLine, EveryOptionOfTheHelpIsTheParsers) {
  std::vector<std::string> commands;
  for (const std::string& form : HelpSynopsis()) {
    std::string plain = form;
    for (char& c : plain)
      if (c == '[' || c == ']') c = ' ';
    std::vector<std::string> words = Words(plain);
    if (words.size() < 2 || words[1] != "-C") continue;  // -h|--help|-V|--version
    std::vector<std::string> prefix;
    if (words.size() > 3 && words[3][0] != '-') {
      prefix.push_back(words[3]);
      if (std::find(commands.begin(), commands.end(), words[3]) == commands.end()) commands.push_back(words[3]);
    }
    for (size_t i = 1; i < words.size(); ++i) {
      if (words[i][0] != '-') continue;
      const bool takesValue = i + 1 < words.size() && words[i + 1][0] != '-';
      std::istringstream names(words[i]);
      for (std::string name; std::getline(names, name, '|');) {
        std::vector<std::string> args = prefix;
        args.push_back(takesValue ? name : name + "=x");
        const Captured c = Parse(args);
        EXPECT_EQ(c.line.exitStatus, 2) << form << ": " << name;
        const std::string plainWords = "velkedit: " + (takesValue ? name + ": say " : name + " takes no value\n");
        EXPECT_EQ(c.err.rfind(plainWords, 0), 0u) << form << ": " << name << ": " << c.err;
      }
    }
  }
  std::string list;
  for (size_t i = 0; i < commands.size(); ++i)
    list += (i == 0 ? "" : i + 1 == commands.size() ? " and " : ", ") + commands[i];
  EXPECT_EQ(Parse({"frob"}).err,
            "velkedit: frob: no such command; the commands are " + list + "\nTry 'velkedit --help'.\n");
}

}  // namespace
}  // namespace velk
