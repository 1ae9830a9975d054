#include "shell/command_line.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <memory>
#include <string>

#include "backup/backup_run.h"
#include "backup/restore.h"
#include "commands/commands.h"
#include "recordfile/open_file_scan.h"
#include "shell/clock.h"

namespace velk {

namespace {

const char* const Usage =
    "Usage: velkedit [-C DIR] [--charset cp437|utf-8|ascii]\n"
    "       velkedit [-C DIR] export players|monsters|settings [--format json|csv]\n"
    "       velkedit [-C DIR] export players --format text|ansi [--top N] [--by F]\n"
    "       velkedit [-C DIR] import players FILE [--format json|csv]\n"
    "                         [--base BASE [--theirs|--ours]] [--force]\n"
    "       velkedit [-C DIR] check\n"
    "       velkedit [-C DIR] reset --yes [--force]\n"
    "       velkedit [-C DIR] restore [RUN [--yes] [--force]]\n"
    "       velkedit [-C DIR] log [--since DATE] [--player NAME] [--format text|json]\n"
    "       velkedit --help | --version\n"
    "\n"
    "The sysop's editor for the VELK game: edits the player roster, monster\n"
    "names, fights per day, locked baud rate and FOSSIL switch, resets the\n"
    "game, writes the BBS batch file and starts the game as a player.\n"
    "Without a command it opens the editor on the game directory: the current\n"
    "directory, or DIR with -C (the commands work there too).\n"
    "\n"
    "  --charset SET  the terminal's character set: cp437 (BBS clients that\n"
    "            show code page 437), utf-8 or ascii; by default the locale's,\n"
    "            and cp437 for BBS client types (TERM=ansi, syncterm ...)\n"
    "            outside a UTF-8 locale\n"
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
    "  log       the change log (velklog): who changed which value when, oldest\n"
    "            first; --since YYYY-MM-DD[THH:MM[:SS]] and --player NAME (real\n"
    "            name or alias) leave the others out\n"
    "\n"
    "See velkedit(1) for the manual.\n";

// What the parser fills in; a command's closure is built from it after the
// parse, once every value is known.
struct Arguments {
  std::string dir, format, charset, what, file, run, since, player, by, base;
  int top = 0;   // 0: not given
  bool yes = false, help = false, version = false, force = false, theirs = false, ours = false;
};

bool BulletinFormat(const std::string& format) { return format == "text" || format == "ansi"; }

DataFormat FormatOf(const std::string& format, const std::string& file = {}) {
  if (format.empty()) return file.size() > 4 && file.substr(file.size() - 4) == ".csv" ? DataFormat::Csv : DataFormat::Json;
  return format == "csv" ? DataFormat::Csv : DataFormat::Json;
}

ExportedData ExportedOf(const std::string& word) {
  if (word == "monsters") return ExportedData::Monsters;
  if (word == "settings") return ExportedData::Settings;
  return ExportedData::Players;
}

// The commands keep what they replace or delete, as the editor does, and
// see the processes holding the game's files open.
Platform CommandPlatform() {
  return Platform{.today = TodayFromClock,
                  .backups = std::make_shared<BackupRun>(RunStampFromClock()),
                  .holders = ScanProcesses};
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
  CLI::App *exportCommand, *importCommand, *checkCommand, *resetCommand, *restoreCommand, *logCommand;

  Parser() {
    // --help and --version are flags of our own: CLI11 would answer them at
    // once, whatever else the line holds.
    app.set_help_flag();
    app.add_flag("--help", a.help);
    app.add_flag("--version", a.version);
    app.add_option("-C", a.dir);
    app.add_option("--charset", a.charset)->check(CLI::IsMember({"cp437", "utf-8", "ascii"}));
    app.require_subcommand(0, 1);

    exportCommand = Command("export");
    exportCommand->add_option("DATA", a.what)->required()->check(CLI::IsMember({"players", "monsters", "settings"}));
    exportCommand->add_option("--format", a.format)->check(CLI::IsMember({"json", "csv", "text", "ansi"}));
    exportCommand->add_option("--top", a.top)->check(CLI::Range(1, MaxPlayers));
    exportCommand->add_option("--by", a.by)->check([](const std::string& name) {
      return BulletinFieldNamed(name) ? std::string() : "no field " + name + " to rank by";
    });
    importCommand = Command("import");
    importCommand->add_option("DATA", a.what)->required()->check(CLI::IsMember({"players"}));
    importCommand->add_option("FILE", a.file)->required();
    AddFormat(importCommand);
    CLI::Option* base = importCommand->add_option("--base", a.base);
    CLI::Option* theirs = importCommand->add_flag("--theirs", a.theirs)->needs(base);
    importCommand->add_flag("--ours", a.ours)->needs(base)->excludes(theirs);
    AddForce(importCommand);
    checkCommand = Command("check");
    resetCommand = Command("reset");
    resetCommand->add_flag("--yes", a.yes);
    AddForce(resetCommand);
    restoreCommand = Command("restore");
    restoreCommand->add_option("RUN", a.run);
    restoreCommand->add_flag("--yes", a.yes);
    AddForce(restoreCommand);
    logCommand = Command("log");
    logCommand->add_option("--since", a.since)->check([](const std::string& since) {
      return IsLogDate(since) ? std::string() : "--since takes YYYY-MM-DD, maybe with THH:MM or THH:MM:SS";
    });
    logCommand->add_option("--player", a.player);
    logCommand->add_option("--format", a.format)->check(CLI::IsMember({"text", "json"}));
  }

  void AddForce(CLI::App* command) { command->add_flag("--force", a.force); }

  CLI::App* Command(const char* name) {
    CLI::App* command = app.add_subcommand(name);
    command->fallthrough();
    return command;
  }

  void AddFormat(CLI::App* command) {
    command->add_option("--format", a.format)->check(CLI::IsMember({"json", "csv"}));
  }

  // What the export's options cannot mean together; empty when they can.
  std::string ExportMistake() const {
    if (!exportCommand->parsed()) return {};
    if (BulletinFormat(a.format) && a.what != "players") return "--format text and ansi are for players";
    if (!BulletinFormat(a.format) && (a.top != 0 || !a.by.empty())) return "--top and --by go with --format text or ansi";
    return {};
  }

  // The command that was given, run in the game directory.
  std::function<int()> CommandGiven() const {
    if (exportCommand->parsed() && BulletinFormat(a.format)) {
      const BulletinStyle style = a.format == "ansi" ? BulletinStyle::Ansi : BulletinStyle::Text;
      const BulletinField* by = a.by.empty() ? &BulletinFields().front() : BulletinFieldNamed(a.by);
      return [style, top = a.top != 0 ? a.top : DefaultBulletinTop, by] {
        return BulletinCommand(".", style, top, *by, std::cout);
      };
    }
    if (exportCommand->parsed()) {
      return [what = ExportedOf(a.what), format = FormatOf(a.format)] {
        return ExportCommand(".", what, format, std::cout);
      };
    }
    if (importCommand->parsed()) {
      const std::filesystem::path file = FromCaller(a.file);
      ImportChoices choices{a.base.empty() ? std::filesystem::path() : FromCaller(a.base), FormatOf(a.format, a.base),
                            a.theirs ? Settle::Theirs : a.ours ? Settle::Ours : Settle::Ask, a.force};
      return [file, format = FormatOf(a.format, a.file), choices] {
        return ImportPlayersCommand(".", file, format, CommandPlatform(), std::cin, std::cout, std::cerr, choices);
      };
    }
    if (checkCommand->parsed()) return [] { return CheckCommand(".", std::cout); };
    if (logCommand->parsed()) {
      return [filter = LogFilter{a.since, a.player}, format = a.format == "json" ? LogFormat::Json : LogFormat::Text] {
        return LogCommand(".", filter, format, std::cout, std::cerr);
      };
    }
    if (resetCommand->parsed()) {
      return [yes = a.yes, force = a.force] {
        return ResetCommand(".", yes, CommandPlatform(), std::cout, std::cerr, force);
      };
    }
    if (restoreCommand->parsed() && a.run.empty()) {
      if (a.yes) return {};   // --yes answers a question that listing never asks
      return [] { return ListBackupRuns(".", std::cout, std::cerr); };
    }
    if (restoreCommand->parsed()) {
      return [run = a.run, yes = a.yes, force = a.force] {
        BackupRun keep(RunStampFromClock());
        return RestoreBackupRun(".", run, yes, std::cin, std::cout, std::cerr, keep, CommandPlatform(), force);
      };
    }
    return {};
  }
};

int UsageError(const std::string& what) {
  std::cerr << "velkedit: " << what << "\n\n" << Usage;
  return 2;
}

}  // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv) {
  CommandLine result;
  Parser parser;
  try {
    parser.app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    result.exitStatus = UsageError(e.what());
    return result;
  }
  const Arguments& a = parser.a;
  const bool commandGiven = !parser.app.get_subcommands().empty();
  if (a.help || a.version) {
    // Alone, they answer; with anything else they are a mistake.
    if (argc != 2) {
      result.exitStatus = UsageError("--help and --version stand alone");
    } else {
      std::cout << (a.help ? std::string(Usage) : std::string("velkedit ") + VELK_VERSION + "\n");
      result.exitStatus = 0;
    }
    return result;
  }
  if (commandGiven && !a.charset.empty()) {
    result.exitStatus = UsageError("--charset belongs to the editor, not to a command");
    return result;
  }
  result.gameDir = a.dir;
  result.charset = a.charset;
  if (const std::string mistake = parser.ExportMistake(); !mistake.empty()) {
    result.exitStatus = UsageError(mistake);
    return result;
  }
  if (commandGiven) {
    result.command = parser.CommandGiven();
    if (!result.command) result.exitStatus = UsageError("--yes goes with restore RUN");
  }
  return result;
}

}  // namespace velk
