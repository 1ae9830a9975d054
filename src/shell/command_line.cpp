#include "shell/command_line.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <initializer_list>
#include <iostream>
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

const char* const Usage =
    "Usage: velkedit [-C DIR] [--charset cp437|utf-8|ascii]\n"
    "       velkedit [-C DIR] --door FILE [--door-level N] [--idle MINUTES]\n"
    "       velkedit [-C DIR] export players|monsters|settings [--format json|csv]\n"
    "       velkedit [-C DIR] export players --format text|ansi [--top N] [--by F]\n"
    "       velkedit [-C DIR] import players FILE [--format json|csv]\n"
    "                         [--base BASE [--theirs|--ours]] [--force]\n"
    "       velkedit [-C DIR] check\n"
    "       velkedit [-C DIR] reset --yes [--force]\n"
    "       velkedit [-C DIR] restore [RUN [--yes] [--force]]\n"
    "       velkedit [-C DIR] recover [list|show|apply|discard]\n"
    "       velkedit [-C DIR] log [--since DATE] [--until DATE] [--player NAME]\n"
    "                             [--format text|json]\n"
    "       velkedit -h|--help | -V|--version\n"
    "\n"
    "The sysop's editor for the VELK game: edits the player roster, monster\n"
    "names, fights per day, locked baud rate and FOSSIL switch, resets the\n"
    "game, writes the BBS batch file and starts the game as a player.\n"
    "Without a command it opens the editor on the game directory: the current\n"
    "directory, or DIR with -C (the commands work there too).\n"
    "\n"
    "  --charset SET  the terminal's character set: cp437 (BBS clients that\n"
    "            show code page 437), utf-8 or ascii; by default the locale's,\n"
    "            and cp437 for BBS client types (TERM=ansi, pc3, syncterm ...)\n"
    "            in any locale\n"
    "  --door FILE  a BBS door session: FILE is the call's drop file\n"
    "            (DOOR32.SYS, DOOR.SYS, DORINFOx.DEF, CHAIN.TXT); only the sysop\n"
    "            gets in (the file's sysop flag or name, or --door-level N: a\n"
    "            security level of N or more); code page 437 and ANSI.SYS\n"
    "            whatever TERM says; the session ends after --idle MINUTES (5)\n"
    "            without a key, or when the caller's time is up\n"
    "\n"
    "  export    the players, monsters or settings on standard output, as JSON\n"
    "            (the default) or CSV; players as text or ansi: a bulletin of\n"
    "            the top N (10) by field F (Experience), for the BBS to show\n"
    "  import    replaces the roster with the players of FILE (- for standard\n"
    "            input), JSON or CSV as export writes them (CSV when FILE ends\n"
    "            in .csv); a file with any bad value changes nothing. With\n"
    "            --base BASE (the export FILE was edited from) only what changed\n"
    "            from BASE to FILE is written; a value the game changed too\n"
    "            writes nothing, unless --theirs (the game's) or --ours (FILE's)\n"
    "  check     reads every data file and reports each problem with its file\n"
    "            and line; exit status 1 when there is any\n"
    "  reset     the complete reset: deletes the game's state files and every\n"
    "            player; only with --yes\n"
    "  restore   lists the backup runs kept in velkbak/; with RUN puts that\n"
    "            run's files back, after asking (--yes: without asking)\n"
    "  --force   import, reset --yes and restore --yes refuse while another\n"
    "            process (a node of the game) holds a file they replace or\n"
    "            delete open; --force goes on all the same\n"
    "  recover   the unsaved changes a hang-up left: list (the default),\n"
    "            show them value by value, apply (merged and saved), discard\n"
    "  log       the change log (velklog): who changed which value when, oldest\n"
    "            first; --since and --until YYYY-MM-DD[THH:MM[:SS]] and\n"
    "            --player NAME (real name or any alias the player had) leave\n"
    "            the others out\n"
    "\n"
    "See velkedit(1) for the manual.\n";

// What the parser fills in; a command's closure is built from it after the
// parse, once every value is known. An option that takes a value collects
// every one given, so that one given twice is told in plain words.
struct Arguments {
  std::vector<std::string> dir, format, charset, base, door, doorLevel, idle;
  std::string what, file, run, since, until, player, by, action;
  int top = 0;  // 0: not given
  bool yes = false, help = false, version = false, force = false, theirs = false, ours = false;
};

bool BulletinFormat(const std::string& format) { return format == "text" || format == "ansi"; }

// What an option's value may be, said when it is missing or wrong.
struct ValueOption {
  const char* name;
  const char* say;
};
constexpr ValueOption ValueOptions[] = {
    {"-C", "say which game directory"},
    {"--charset", "say cp437, utf-8 or ascii"},
    {"--format", "say which format"},
    {"--door", "say which drop file"},
    {"--door-level", "say the sysop's security level"},
    {"--idle", "say how many minutes"},
    {"--top", "say how many players, 1 to 908"},
    {"--by", "say which field to rank by, for example Experience"},
    {"--base", "say which export the file was edited from"},
    {"--since", "say a date, for example 2026-12-01"},
    {"--until", "say a date, for example 2026-12-31"},
    {"--player", "say whose records: a real name or an alias"},
};

const char* SayFor(std::string_view option) {
  for (const ValueOption& o : ValueOptions)
    if (option == o.name) return o.say;
  return "";
}

// Thrown from the checks after the parse: the reason of a usage error.
struct UsageMistake {
  std::string reason;
};

// The one value of an option given at most once; empty when not given.
std::string OneValue(const std::vector<std::string>& values, const char* option) {
  if (values.size() > 1) throw UsageMistake{std::string(option) + ": given twice"};
  return values.empty() ? std::string() : values.front();
}

void CheckMember(const std::string& value, const char* option, std::initializer_list<std::string_view> allowed) {
  if (value.empty() || std::find(allowed.begin(), allowed.end(), value) != allowed.end()) return;
  std::string say = "say ";
  for (const std::string_view* v = allowed.begin(); v != allowed.end(); ++v) {
    if (v != allowed.begin()) say += v + 1 == allowed.end() ? " or " : ", ";
    say += *v;
  }
  throw UsageMistake{std::string(option) + " " + value + ": " + say};
}

// CLI11 stops at an option whose value is missing (ArgumentMismatch) or
// refused by its check (the check's own words); either message starts with
// the option's name.
std::string MismatchReason(const CLI::ParseError& e) {
  const std::string text = e.what();
  if (!dynamic_cast<const CLI::ArgumentMismatch*>(&e)) return text;
  const std::string option = text.substr(0, text.find(':'));
  const std::string say = SayFor(option);
  return say.empty() ? text : option + ": " + say;
}

DataFormat FormatOf(const std::string& format, const std::string& file = {}) {
  if (format.empty())
    return file.size() > 4 && file.substr(file.size() - 4) == ".csv" ? DataFormat::Csv : DataFormat::Json;
  return format == "csv" ? DataFormat::Csv : DataFormat::Json;
}

ExportedData ExportedOf(const std::string& word) {
  if (word == "monsters") return ExportedData::Monsters;
  if (word == "settings") return ExportedData::Settings;
  return ExportedData::Players;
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

// The parser: the editor's options, and one subcommand a command. Options
// of the editor may also follow a command (-C DIR after it, say).
struct Parser {
  CLI::App app{"", "velkedit"};
  Arguments a;
  CLI::App *exportCommand, *importCommand, *checkCommand, *resetCommand, *restoreCommand, *logCommand, *recoverCommand;

  Parser() {
    // --help and --version are flags of our own: CLI11 would answer them at
    // once, whatever else the line holds.
    app.set_help_flag();
    app.add_flag("-h,--help", a.help);
    app.add_flag("-V,--version", a.version);
    // What the parser does not know is kept, and told by Extra below.
    app.allow_extras();
    Collecting(app.add_option("-C", a.dir));
    Collecting(app.add_option("--charset", a.charset));
    Collecting(app.add_option("--door", a.door));
    Collecting(app.add_option("--door-level", a.doorLevel));
    Collecting(app.add_option("--idle", a.idle));
    app.require_subcommand(0, 1);

    exportCommand = Command("export");
    exportCommand->add_option("DATA", a.what);
    AddFormat(exportCommand);
    exportCommand->add_option("--top", a.top)->check([](const std::string& n) {
      const bool digits = !n.empty() && n.size() <= 3 && n.find_first_not_of("0123456789") == std::string::npos;
      return digits && std::stoi(n) >= 1 && std::stoi(n) <= MaxPlayers ? std::string()
                                                                       : "say how many players, 1 to 908";
    });
    exportCommand->add_option("--by", a.by)->check([](const std::string& name) {
      return BulletinFieldNamed(name) ? std::string() : "no field " + name + " to rank by";
    });
    importCommand = Command("import");
    importCommand->add_option("DATA", a.what);
    importCommand->add_option("FILE", a.file);
    AddFormat(importCommand);
    Collecting(importCommand->add_option("--base", a.base));
    importCommand->add_flag("--theirs", a.theirs);
    importCommand->add_flag("--ours", a.ours);
    AddForce(importCommand);
    checkCommand = Command("check");
    resetCommand = Command("reset");
    resetCommand->add_flag("--yes", a.yes);
    AddForce(resetCommand);
    restoreCommand = Command("restore");
    restoreCommand->add_option("RUN", a.run);
    restoreCommand->add_flag("--yes", a.yes);
    AddForce(restoreCommand);
    recoverCommand = Command("recover");
    // Named for its command, which the parser's message of a bad one starts with.
    recoverCommand->add_option("recover", a.action)->check([](const std::string& action) {
      return action == "list" || action == "show" || action == "apply" || action == "discard"
                 ? std::string()
                 : "say list, show, apply or discard";
    });
    logCommand = Command("log");
    for (auto [name, bound] : {std::pair{"--since", &a.since}, std::pair{"--until", &a.until}}) {
      logCommand->add_option(name, *bound)->check([](const std::string& date) {
        return IsLogDate(date) ? std::string() : "say a real date YYYY-MM-DD, maybe with THH:MM or THH:MM:SS";
      });
    }
    logCommand->add_option("--player", a.player);
    AddFormat(logCommand);
  }

  CLI::App* Command(const char* name) {
    CLI::App* command = app.add_subcommand(name);
    command->fallthrough();
    command->allow_extras();
    return command;
  }

  static void Collecting(CLI::Option* option) {
    option->expected(1)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  }

  void AddFormat(CLI::App* command) { Collecting(command->add_option("--format", a.format)); }
  void AddForce(CLI::App* command) { command->add_flag("--force", a.force); }

  // The command given, or null.
  const CLI::App* Given() const {
    const std::vector<CLI::App*> given = app.get_subcommands();
    return given.empty() ? nullptr : given.front();
  }

  // Words the parser did not take: the first is the reason.
  void Extra() const {
    const std::vector<std::string> extra = app.remaining();
    if (extra.empty()) return;
    const std::string& word = extra.front();
    const bool option = word.size() > 1 && word[0] == '-';
    if (const CLI::App* command = Given()) {
      const std::string name = command->get_name();
      throw UsageMistake{name + ": " + word + (option ? " is not an option of " + name : " is not expected here")};
    }
    throw UsageMistake{
        option ? word + ": no such option"
               : word + ": no such command; the commands are export, import, check, reset, restore, recover and log"};
  }

  // The values the commands take, in plain words where one is missing or
  // wrong.
  void CheckValues() const {
    CheckMember(OneValue(a.charset, "--charset"), "--charset", {"cp437", "utf-8", "ascii"});
    OneValue(a.dir, "-C");
    const std::string format = OneValue(a.format, "--format");
    if (logCommand->parsed()) {
      CheckMember(format, "--format", {"text", "json"});
    } else if (exportCommand->parsed()) {
      CheckMember(format, "--format", {"json", "csv", "text", "ansi"});
    } else {
      CheckMember(format, "--format", {"json", "csv"});
    }
    if (exportCommand->parsed()) {
      if (a.what.empty()) throw UsageMistake{"export: say what to export: players, monsters or settings"};
      if (a.what != "players" && a.what != "monsters" && a.what != "settings")
        throw UsageMistake{"export: " + a.what + " cannot be exported: say players, monsters or settings"};
      if (BulletinFormat(format) && a.what != "players")
        throw UsageMistake{"export: --format text and ansi are for players"};
      if (!BulletinFormat(format) && (a.top != 0 || !a.by.empty()))
        throw UsageMistake{"export: --top and --by go with --format text or ansi"};
    }
    if (importCommand->parsed()) {
      if (a.what.empty()) throw UsageMistake{"import: say what to import: players"};
      if (a.what != "players") throw UsageMistake{"import: " + a.what + " cannot be imported, only players"};
      if (a.file.empty())
        throw UsageMistake{"import: say which file to import the players from (- for standard input)"};
      const std::string base = OneValue(a.base, "--base");
      if ((a.theirs || a.ours) && base.empty()) throw UsageMistake{"import: --theirs and --ours go with --base"};
      if (a.theirs && a.ours) throw UsageMistake{"import: --theirs or --ours, not both"};
    }
  }

  // The command that was given, run in the game directory.
  std::function<int()> CommandGiven() const {
    if (exportCommand->parsed() && BulletinFormat(Format())) {
      const BulletinStyle style = Format() == "ansi" ? BulletinStyle::Ansi : BulletinStyle::Text;
      const BulletinField* by = a.by.empty() ? &BulletinFields().front() : BulletinFieldNamed(a.by);
      return [style, top = a.top != 0 ? a.top : DefaultBulletinTop, by] {
        return BulletinCommand(GameDirectory(), style, top, *by, std::cout);
      };
    }
    if (exportCommand->parsed()) {
      return [what = ExportedOf(a.what), format = FormatOf(Format())] {
        return ExportCommand(GameDirectory(), what, format, std::cout);
      };
    }
    if (importCommand->parsed()) {
      const std::filesystem::path file = FromCaller(a.file);
      const std::string base = a.base.empty() ? std::string() : a.base.front();
      const ImportChoices choices{base.empty() ? std::filesystem::path() : FromCaller(base), FormatOf(Format(), base),
                                  a.theirs ? Settle::Theirs
                                  : a.ours ? Settle::Ours
                                           : Settle::Ask,
                                  a.force};
      return [file, format = FormatOf(Format(), a.file), choices] {
        return ImportPlayersCommand(GameDirectory(), file, format, CommandPlatform(), std::cin, std::cout, std::cerr,
                                    choices);
      };
    }
    if (recoverCommand->parsed()) {
      return [action = a.action.empty() ? std::string("list") : a.action] {
        return RecoverCommand(GameDirectory(), action, CommandPlatform(), std::cout, std::cerr);
      };
    }
    if (checkCommand->parsed()) return [] { return CheckCommand(GameDirectory(), std::cout); };
    if (logCommand->parsed()) {
      return [filter = LogFilter{a.since, a.player, a.until},
              format = Format() == "json" ? LogFormat::Json : LogFormat::Text] {
        return LogCommand(GameDirectory(), filter, format, std::cout, std::cerr);
      };
    }
    if (resetCommand->parsed()) {
      return [yes = a.yes, force = a.force] {
        return ResetCommand(GameDirectory(), yes, CommandPlatform(), std::cout, std::cerr, force);
      };
    }
    if (restoreCommand->parsed() && a.run.empty()) {
      if (a.yes) return {};  // --yes answers a question that listing never asks
      return [] { return ListBackupRuns(GameDirectory(), std::cout, std::cerr); };
    }
    if (restoreCommand->parsed()) {
      return [run = a.run, yes = a.yes, force = a.force] {
        BackupRun keep(RunStampFromClock());
        return RestoreBackupRun(GameDirectory(), run, yes, std::cin, std::cout, std::cerr, keep, CommandPlatform(),
                                force);
      };
    }
    return {};
  }

  std::string Format() const { return a.format.empty() ? std::string() : a.format.front(); }
};

// --door FILE, with --door-level N and --idle MINUTES only beside it.
void DoorOptions(const Arguments& a, CommandLine& result) {
  const std::string door = OneValue(a.door, "--door"), level = OneValue(a.doorLevel, "--door-level"),
                    idle = OneValue(a.idle, "--idle");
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
    result.exitStatus = UsageError(MismatchReason(e));
    return result;
  }
  const Arguments& a = parser.a;
  const bool commandGiven = parser.Given() != nullptr;
  if (a.help || a.version) {
    // Alone, they answer; with anything else they are a mistake.
    if (argc != 2) {
      result.exitStatus = UsageError(std::string(a.help ? "--help" : "--version") + " stands alone");
    } else {
      std::cout << (a.help ? std::string(Usage) : std::string("velkedit ") + VELK_VERSION + "\n");
      result.exitStatus = 0;
    }
    return result;
  }
  try {
    parser.Extra();
    parser.CheckValues();
  } catch (const UsageMistake& e) {
    result.exitStatus = UsageError(e.reason);
    return result;
  }
  if (commandGiven && !a.charset.empty()) {
    result.exitStatus = UsageError("--charset belongs to the editor, not to a command");
    return result;
  }
  if (commandGiven && !(a.door.empty() && a.doorLevel.empty() && a.idle.empty())) {
    result.exitStatus = UsageError("--door, --door-level and --idle belong to the editor, not to a command");
    return result;
  }
  try {
    DoorOptions(a, result);
  } catch (const UsageMistake& e) {
    result.exitStatus = UsageError(e.reason);
    return result;
  }
  result.gameDir = OneValue(a.dir, "-C");
  result.charset = OneValue(a.charset, "--charset");
  if (commandGiven) {
    result.command = parser.CommandGiven();
    if (!result.command)
      result.exitStatus = UsageError("restore: --yes goes with the run to put back (restore RUN --yes)");
  }
  return result;
}

}  // namespace velk
