#include "shell/command_line.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "backup/backup_run.h"
#include "commands/commands.h"
#include "console/terminal_text.h"
#include "recordfile/open_file_scan.h"
#include "shell/clock.h"

namespace velk {

namespace {

// What the parser filled in, by the names of the table below; a command's
// work is built from it after the parse, once every value is known. An
// option that takes a value collects every one given, so that one given
// twice is told in plain words.
struct Given {
  std::map<std::string, std::vector<std::string>, std::less<>> values;
  std::map<std::string, bool, std::less<>> flags;
  std::map<std::string, std::string, std::less<>> words;
  bool help = false, version = false;

  std::string Value(std::string_view option) const {
    const auto found = values.find(option);
    return found == values.end() || found->second.empty() ? std::string() : found->second.front();
  }
  bool Flag(std::string_view name) const {
    const auto found = flags.find(name);
    return found != flags.end() && found->second;
  }
  std::string Word(std::string_view name) const {
    const auto found = words.find(name);
    return found == words.end() ? std::string() : found->second;
  }
};

// Thrown from the checks after the parse: the reason of a usage error.
struct UsageMistake {
  std::string reason;
};

// An option, or a command's word (its name in capitals).
struct OptionRow {
  std::string Name;
  std::string Value = {};                              // what the help calls its value; empty for a flag
  std::string Say = {};                                // what to give, when the value is missing
  std::vector<std::string> Allowed = {};               // the values it may be; empty: any
  std::string (*Check)(const std::string&) = nullptr;  // why a value is refused; empty: taken
  std::string Help = {};                               // its line in --help (the editor's options)
};

// A command: what it takes, its lines of the usage (after "velkedit [-C
// DIR] "), its line of help, and its routine, which turns what was given
// into the work once the checks every command shares have passed.
struct CommandRow {
  std::string Name;
  std::vector<OptionRow> Words;
  std::vector<OptionRow> Options;
  std::vector<std::string> Forms;
  std::string Help;
  std::function<int()> (*Work)(const Given&);
};

// "a, b and c", with the last word given.
std::string Listed(const std::vector<std::string>& words, const char* last) {
  std::string list;
  for (size_t i = 0; i < words.size(); ++i) list += (i == 0 ? "" : i + 1 == words.size() ? last : ", ") + words[i];
  return list;
}

std::string SayOneOf(const std::vector<std::string>& allowed) { return "say " + Listed(allowed, " or "); }

bool BulletinFormat(const std::string& format) { return format == "text" || format == "ansi"; }

DataFormat FormatOf(const std::string& format, const std::string& file = {}) {
  if (format.empty())
    return file.size() > 4 && file.substr(file.size() - 4) == ".csv" ? DataFormat::Csv : DataFormat::Json;
  return format == "csv" ? DataFormat::Csv : DataFormat::Json;
}

// A command runs in the game directory (main has entered it) and names its
// files by their full paths, as the editor does: the user can find them
// from wherever the command was started.
std::filesystem::path GameDirectory() {
  std::error_code gone;  // the directory removed meanwhile: "." still works
  std::filesystem::path dir = std::filesystem::current_path(gone);
  return gone ? std::filesystem::path(".") : dir;
}

// The commands keep what they replace or delete, as the editor does, and
// see the processes holding the game's files open.
Platform CommandPlatform() {
  return Platform{
      .today = TodayFromClock, .backups = std::make_shared<BackupRun>(RunStampFromClock()), .holders = ScanProcesses};
}

// FILE and BASE are where the caller is, not in the game directory of -C:
// as for a shell's redirection of the export.
std::filesystem::path FromCaller(const std::string& name) {
  return name == "-" ? std::filesystem::path("-") : std::filesystem::absolute(name);
}

std::string CheckTop(const std::string& n) {
  const bool digits = !n.empty() && n.size() <= 3 && n.find_first_not_of("0123456789") == std::string::npos;
  return digits && std::stoi(n) >= 1 && std::stoi(n) <= MaxPlayers
             ? std::string()
             : "say how many players, 1 to " + std::to_string(MaxPlayers);
}

std::string CheckBy(const std::string& name) {
  return BulletinFieldNamed(name) ? std::string() : "no field " + name + " to rank by";
}

std::string CheckDate(const std::string& date) {
  return IsLogDate(date) ? std::string() : "say a real date YYYY-MM-DD, maybe with THH:MM or THH:MM:SS";
}

std::function<int()> ExportWork(const Given& given) {
  const std::string what = given.Word("DATA"), format = given.Value("--format");
  if (what.empty()) throw UsageMistake{"export: say what to export: players, monsters or settings"};
  if (what != "players" && what != "monsters" && what != "settings")
    throw UsageMistake{"export: " + what + " cannot be exported: say players, monsters or settings"};
  if (BulletinFormat(format)) {
    if (what != "players") throw UsageMistake{"export: --format text and ansi are for players"};
    const BulletinStyle style = format == "ansi" ? BulletinStyle::Ansi : BulletinStyle::Text;
    const std::string by = given.Value("--by"), top = given.Value("--top");
    return [style, top = top.empty() ? DefaultBulletinTop : std::stoi(top),
            by = by.empty() ? &BulletinFields().front() : BulletinFieldNamed(by)] {
      return BulletinCommand(GameDirectory(), style, top, *by, std::cout);
    };
  }
  if (!given.Value("--top").empty() || !given.Value("--by").empty())
    throw UsageMistake{"export: --top and --by go with --format text or ansi"};
  const ExportedData data = what == "monsters"   ? ExportedData::Monsters
                            : what == "settings" ? ExportedData::Settings
                                                 : ExportedData::Players;
  return [data, format = FormatOf(format)] { return ExportCommand(GameDirectory(), data, format, std::cout); };
}

std::function<int()> ImportWork(const Given& given) {
  const std::string what = given.Word("DATA"), file = given.Word("FILE"), base = given.Value("--base"),
                    format = given.Value("--format");
  const bool theirs = given.Flag("--theirs"), ours = given.Flag("--ours");
  if (what.empty()) throw UsageMistake{"import: say what to import: players"};
  if (what != "players") throw UsageMistake{"import: " + what + " cannot be imported, only players"};
  if (file.empty()) throw UsageMistake{"import: say which file to import the players from (- for standard input)"};
  if ((theirs || ours) && base.empty()) throw UsageMistake{"import: --theirs and --ours go with --base"};
  if (theirs && ours) throw UsageMistake{"import: --theirs or --ours, not both"};
  const ImportChoices choices{base.empty() ? std::filesystem::path() : FromCaller(base), FormatOf(format, base),
                              theirs ? Settle::Theirs
                              : ours ? Settle::Ours
                                     : Settle::Ask,
                              given.Flag("--force")};
  return [path = FromCaller(file), format = FormatOf(format, file), choices] {
    return ImportPlayersCommand(GameDirectory(), path, format, CommandPlatform(), std::cin, std::cout, std::cerr,
                                choices);
  };
}

std::function<int()> CheckWork(const Given&) {
  return [] { return CheckCommand(GameDirectory(), std::cout); };
}

std::function<int()> ResetWork(const Given& given) {
  return [yes = given.Flag("--yes"), force = given.Flag("--force")] {
    return ResetCommand(GameDirectory(), yes, CommandPlatform(), std::cout, std::cerr, force);
  };
}

std::function<int()> RestoreWork(const Given& given) {
  const std::string run = given.Word("RUN");
  if (run.empty()) {
    // --yes answers a question that listing never asks.
    if (given.Flag("--yes")) throw UsageMistake{"restore: --yes goes with the run to put back (restore RUN --yes)"};
    return [] { return ListBackupRuns(GameDirectory(), std::cout, std::cerr); };
  }
  return [run, yes = given.Flag("--yes"), force = given.Flag("--force")] {
    BackupRun keep(RunStampFromClock());
    return RestoreBackupRun(GameDirectory(), run, yes, std::cin, std::cout, std::cerr, keep, CommandPlatform(), force);
  };
}

std::function<int()> RecoverWork(const Given& given) {
  const std::string action = given.Word("ACTION");
  return [action = action.empty() ? std::string("list") : action] {
    return RecoverCommand(GameDirectory(), action, CommandPlatform(), std::cout, std::cerr);
  };
}

std::function<int()> LogWork(const Given& given) {
  return [filter = LogFilter{given.Value("--since"), given.Value("--player"), given.Value("--until")},
          format = given.Value("--format") == "json" ? LogFormat::Json : LogFormat::Text] {
    return LogCommand(GameDirectory(), filter, format, std::cout, std::cerr);
  };
}

OptionRow Flag(const char* name) { return OptionRow{.Name = name}; }

OptionRow Format(std::vector<std::string> allowed) {
  return OptionRow{.Name = "--format", .Value = "FORMAT", .Say = "say which format", .Allowed = std::move(allowed)};
}

// The editor's options; they may also follow a command (-C DIR after it,
// say), and all but -C belong to the editor alone.
const std::vector<OptionRow>& EditorOptions() {
  static const std::vector<OptionRow> rows = {
      {.Name = "-C",
       .Value = "DIR",
       .Say = "say which game directory",
       .Help = "the game directory (by default the current one)"},
      {.Name = "--charset",
       .Value = "SET",
       .Say = "say cp437, utf-8 or ascii",
       .Allowed = {"cp437", "utf-8", "ascii"},
       .Help = "the terminal's character set: cp437, utf-8 or ascii"},
      {.Name = "--door",
       .Value = "FILE",
       .Say = "say which drop file",
       .Help = "a BBS door session; FILE is the call's drop file"},
      {.Name = "--door-level",
       .Value = "N",
       .Say = "say the sysop's security level",
       .Help = "with --door: a security level of N or more is the sysop's"},
      {.Name = "--idle",
       .Value = "MINUTES",
       .Say = "say how many minutes",
       .Help = "with --door: the session ends after MINUTES (5) without a key"},
  };
  return rows;
}

// The usage lines of the editor itself, before the commands' and after.
const char* const EditorForms[] = {"velkedit [-C DIR] [--charset SET]",
                                   "velkedit [-C DIR] --door FILE [--door-level N] [--idle MINUTES]"};
const char* const LastForm = "velkedit [-h|--help|-V|--version]";

const std::vector<CommandRow>& Commands() {
  static const std::vector<CommandRow> rows = {
      {"export",
       {{.Name = "DATA"}},
       {Format({"json", "csv", "text", "ansi"}),
        // Left out or wrong, the same words.
        {.Name = "--top", .Value = "N", .Say = CheckTop(""), .Check = CheckTop},
        {.Name = "--by",
         .Value = "FIELD",
         .Say = "say which field to rank by, for example Experience",
         .Check = CheckBy}},
       {"export players|monsters|settings [--format json|csv]",
        "export players --format text|ansi [--top N] [--by FIELD]"},
       "prints the players, monsters or settings; players as a bulletin too",
       ExportWork},
      {"import",
       {{.Name = "DATA"}, {.Name = "FILE"}},
       {Format({"json", "csv"}),
        {.Name = "--base", .Value = "BASE", .Say = "say which export the file was edited from"},
        Flag("--theirs"),
        Flag("--ours"),
        Flag("--force")},
       {"import players FILE [--format json|csv] [--base BASE [--theirs|--ours]] [--force]"},
       "replaces the roster with the players of FILE (- for standard input)",
       ImportWork},
      {"check", {}, {}, {"check"}, "reads every data file and reports each problem; status 1 if any", CheckWork},
      {"reset",
       {},
       {Flag("--yes"), Flag("--force")},
       {"reset --yes [--force]"},
       "the complete reset: deletes the game's state files and every player",
       ResetWork},
      {"restore",
       {{.Name = "RUN"}},
       {Flag("--yes"), Flag("--force")},
       {"restore [RUN [--yes] [--force]]"},
       "lists the backup runs in velkbak/, or puts the files of RUN back",
       RestoreWork},
      {"recover",
       {{.Name = "ACTION", .Allowed = {"list", "show", "apply", "discard"}}},
       {},
       {"recover [list|show|apply|discard]"},
       "the unsaved changes a hang-up left: list, show, apply or discard",
       RecoverWork},
      {"log",
       {},
       {{.Name = "--since", .Value = "DATE", .Say = "say a date, for example 2026-12-01", .Check = CheckDate},
        {.Name = "--until", .Value = "DATE", .Say = "say a date, for example 2026-12-31", .Check = CheckDate},
        {.Name = "--player", .Value = "NAME", .Say = "say whose records: a real name or an alias"},
        Format({"text", "json"})},
       {"log [--since DATE] [--until DATE] [--player NAME] [--format text|json]"},
       "the change log: who changed which value when, oldest first",
       LogWork},
  };
  return rows;
}

// The option of that name given with the editor or the command, or null.
const OptionRow* OptionNamed(std::string_view name, const CommandRow* command) {
  for (const OptionRow& o : EditorOptions())
    if (o.Name == name) return &o;
  if (command)
    for (const OptionRow& o : command->Options)
      if (o.Name == name) return &o;
  return nullptr;
}

std::string CommandNames() {
  std::vector<std::string> names;
  for (const CommandRow& c : Commands()) names.push_back(c.Name);
  return Listed(names, " and ");
}

// A usage line broken at a blank outside brackets to fit 79 columns, the
// rest lined up under the command's name.
std::string Wrapped(const std::string& line, size_t indent, size_t hang) {
  constexpr size_t Width = 79;
  std::string out, row(indent, ' ');
  size_t start = 0;
  while (start < line.size()) {
    size_t end = start;
    int depth = 0;
    while (end < line.size() && (line[end] != ' ' || depth > 0)) {
      depth += line[end] == '[' ? 1 : line[end] == ']' ? -1 : 0;
      ++end;
    }
    const std::string word = line.substr(start, end - start);
    if (row.size() + 1 + word.size() > Width && row.find_first_not_of(' ') != std::string::npos) {
      out += row + "\n";
      row = std::string(hang, ' ');
    }
    row += (row.find_first_not_of(' ') == std::string::npos ? "" : " ") + word;
    start = end + 1;
  }
  return out + row + "\n";
}

// Every form of the command line, the editor's and each command's.
std::string UsageText() {
  std::vector<std::string> forms(std::begin(EditorForms), std::end(EditorForms));
  for (const CommandRow& c : Commands())
    for (const std::string& form : c.Forms) forms.push_back("velkedit [-C DIR] " + form);
  forms.push_back(LastForm);
  std::string text;
  for (size_t i = 0; i < forms.size(); ++i) {
    const size_t command = forms[i].find(']') + 2;  // under the word after [-C DIR]
    std::string line = Wrapped(forms[i], 7, 7 + command);
    text += (i == 0 ? "Usage:" : "      ") + line.substr(6);
  }
  return text;
}

std::string HelpText() {
  std::string text = UsageText();
  text +=
      "\n"
      "The sysop's editor for the VELK game: edits the player roster, monster\n"
      "names, fights per day, locked baud rate and FOSSIL switch, resets the\n"
      "game, writes the BBS batch file and starts the game as a player.\n"
      "Without a command it opens the editor on the game directory.\n"
      "\n";
  size_t width = 0;
  for (const OptionRow& o : EditorOptions()) width = std::max(width, o.Name.size() + 1 + o.Value.size());
  for (const OptionRow& o : EditorOptions()) {
    const std::string left = o.Name + " " + o.Value;
    text += "  " + left + std::string(width + 2 - left.size(), ' ') + o.Help + "\n";
  }
  text += "\n";
  for (const CommandRow& c : Commands()) text += "  " + c.Name + std::string(9 - c.Name.size(), ' ') + c.Help + "\n";
  return text + "\nSee velkedit(1) for the manual.\n";
}

// The checks of every value given, by the table: once at most, one of the
// allowed ones, passing the option's check.
void CheckValues(const Given& given, const CommandRow* command) {
  for (const auto& [name, values] : given.values) {
    if (values.empty()) continue;
    if (values.size() > 1) throw UsageMistake{name + ": given twice"};
    const OptionRow* row = OptionNamed(name, command);
    if (!row) continue;  // another command's, which the parser took for no one
    const std::string& value = values.front();
    if (!row->Allowed.empty() && std::find(row->Allowed.begin(), row->Allowed.end(), value) == row->Allowed.end())
      throw UsageMistake{name + " " + value + ": " + SayOneOf(row->Allowed)};
    if (row->Check) {
      const std::string say = row->Check(value);
      if (!say.empty()) throw UsageMistake{name + ": " + say};
    }
  }
  if (!command) return;
  for (const OptionRow& word : command->Words) {
    const std::string value = given.Word(word.Name);
    if (!value.empty() && !word.Allowed.empty() &&
        std::find(word.Allowed.begin(), word.Allowed.end(), value) == word.Allowed.end())
      throw UsageMistake{command->Name + ": " + SayOneOf(word.Allowed)};
  }
}

// The parser, built from the tables: the editor's options, and one
// subcommand a command.
struct Parser {
  CLI::App app{"", "velkedit"};
  Given given;
  std::vector<std::pair<CLI::App*, const CommandRow*>> commands;

  Parser() {
    // --help and --version are flags of our own: CLI11 would answer them at
    // once, whatever else the line holds.
    app.set_help_flag();
    app.add_flag("-h,--help", given.help);
    app.add_flag("-V,--version", given.version);
    // What the parser does not know is kept, and told by Extra below.
    app.allow_extras();
    for (const OptionRow& o : EditorOptions()) Add(app, o);
    app.require_subcommand(0, 1);
    for (const CommandRow& row : Commands()) {
      CLI::App* command = app.add_subcommand(row.Name);
      command->fallthrough();
      command->allow_extras();
      for (const OptionRow& word : row.Words) command->add_option(word.Name, given.words[word.Name]);
      for (const OptionRow& o : row.Options) Add(*command, o);
      commands.emplace_back(command, &row);
    }
  }

  void Add(CLI::App& to, const OptionRow& o) {
    if (o.Value.empty()) {
      to.add_flag(o.Name, given.flags[o.Name]);
      return;
    }
    to.add_option(o.Name, given.values[o.Name])->expected(1)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  }

  // The command given, or null.
  const CommandRow* GivenCommand() const {
    for (const auto& [command, row] : commands)
      if (command->parsed()) return row;
    return nullptr;
  }

  // Words the parser did not take: the first is the reason.
  void Extra() const {
    const std::vector<std::string> extra = app.remaining();
    if (extra.empty()) return;
    const std::string& word = extra.front();
    const bool option = word.size() > 1 && word[0] == '-';
    if (const CommandRow* command = GivenCommand()) {
      throw UsageMistake{command->Name + ": " + word +
                         (option ? " is not an option of " + command->Name : " is not expected here")};
    }
    throw UsageMistake{option ? word + ": no such option"
                              : word + ": no such command; the commands are " + CommandNames()};
  }
};

// The option of that name in any row, or null.
const OptionRow* AnyOptionNamed(std::string_view name) {
  if (const OptionRow* row = OptionNamed(name, nullptr)) return row;
  for (const CommandRow& command : Commands())
    if (const OptionRow* row = OptionNamed(name, &command)) return row;
  return nullptr;
}

bool IsFlag(std::string_view name) {
  const OptionRow* row = AnyOptionNamed(name);
  return row ? row->Value.empty() : name == "-h" || name == "--help" || name == "-V" || name == "--version";
}

// The parser stops at an option whose value is missing (its message starts
// with the option's name), or at a flag given a value (--yes=no).
std::string ParseMistake(const CLI::ParseError& e, int argc, const char* const* argv) {
  const std::string text = e.what();
  const std::string option = text.substr(0, text.find(':'));
  const OptionRow* row = AnyOptionNamed(option);
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&e) && row) return option + ": " + row->Say;
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    const std::string_view name = word.substr(0, word.find('='));
    if (name.size() < word.size() && IsFlag(name)) return std::string(name) + " takes no value";
  }
  return text;
}

// --door FILE, with --door-level N and --idle MINUTES only beside it.
void DoorOptions(const Given& given, CommandLine& result) {
  const std::string door = given.Value("--door"), level = given.Value("--door-level"), idle = given.Value("--idle");
  if (door.empty() && !(level.empty() && idle.empty()))
    throw UsageMistake{"--door-level and --idle go with --door FILE"};
  if (door.empty()) return;
  result.door = std::filesystem::absolute(door);
  if (!level.empty()) {
    if (level.size() > 5 || level.find_first_not_of("0123456789") != std::string::npos)
      throw UsageMistake{"--door-level " + level + ": say the sysop's security level, a whole number"};
    result.doorLevel = std::stoi(level);
  }
  if (!idle.empty()) {
    char* end = nullptr;
    const double minutes = std::strtod(idle.c_str(), &end);
    if (end == idle.c_str() || *end != '\0' || !(minutes > 0 && minutes <= 1440))
      throw UsageMistake{"--idle " + idle + ": say how many minutes, more than 0 and at most 1440"};
    result.idleMinutes = minutes;
  }
}

// What the line asks for, or the usage mistake in it.
void Understand(const Parser& parser, CommandLine& result) {
  const Given& given = parser.given;
  parser.Extra();
  const CommandRow* command = parser.GivenCommand();
  CheckValues(given, command);
  if (command) {
    result.command = command->Work(given);
    if (!given.Value("--charset").empty()) throw UsageMistake{"--charset belongs to the editor, not to a command"};
    if (!(given.Value("--door").empty() && given.Value("--door-level").empty() && given.Value("--idle").empty()))
      throw UsageMistake{"--door, --door-level and --idle belong to the editor, not to a command"};
  }
  DoorOptions(given, result);
  result.gameDir = given.Value("-C");
  result.charset = given.Value("--charset");
}

int UsageError(const std::string& why) {
  // The reason may quote what was typed: escaped like every outside text.
  std::cerr << "velkedit: " << EscapedForTerminal(why) << "\nTry 'velkedit --help'.\n";
  return 2;
}

}  // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv) {
  CommandLine result;
  Parser parser;
  try {
    parser.app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    result.exitStatus = UsageError(ParseMistake(e, argc, argv));
    return result;
  }
  const Given& given = parser.given;
  if (given.help || given.version) {
    // Alone, they answer; with anything else they are a mistake.
    if (argc != 2) {
      result.exitStatus = UsageError(std::string(given.help ? "--help" : "--version") + " stands alone");
    } else {
      std::cout << (given.help ? HelpText() : std::string("velkedit ") + VELK_VERSION + "\n");
      result.exitStatus = 0;
    }
    return result;
  }
  try {
    Understand(parser, result);
  } catch (const UsageMistake& e) {
    result = CommandLine{};
    result.exitStatus = UsageError(e.reason);
  }
  return result;
}

}  // namespace velk
