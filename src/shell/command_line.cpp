#include "shell/command_line.h"

#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backup/backup_run.h"
#include "backup/restore.h"
#include "commands/commands.h"
#include "shell/clock.h"

namespace velk {

namespace {

const char* const Usage =
    "Usage: velkedit [-C DIR] [--charset cp437|utf-8|ascii]\n"
    "       velkedit [-C DIR] export players|monsters|settings [--format json|csv]\n"
    "       velkedit [-C DIR] import players FILE [--format json|csv]\n"
    "       velkedit [-C DIR] check\n"
    "       velkedit [-C DIR] reset --yes\n"
    "       velkedit [-C DIR] restore [RUN [--yes]]\n"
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
    "            (the default) or CSV\n"
    "  import    replaces the roster with the players of FILE (- for standard\n"
    "            input), JSON or CSV as export writes them (CSV when FILE ends\n"
    "            in .csv); a file with any bad value changes nothing\n"
    "  check     reads every data file and reports each problem with its file\n"
    "            and line; exit status 1 when there is any\n"
    "  reset     the complete reset: deletes the game's state files and every\n"
    "            player; only with --yes\n"
    "  restore   lists the backup runs kept in velkbak/; with RUN puts that\n"
    "            run's files back, after asking (--yes: without asking)\n"
    "\n"
    "See velkedit(1) for the manual.\n";

struct Arguments {
  std::vector<std::string> words;   // the command and its operands
  std::optional<std::string> dir, format, charset;
  bool yes = false, help = false, version = false;
};

// The arguments sorted into options and words; an unknown option or one
// without its value gives nothing, with `problem` saying which.
std::optional<Arguments> Sorted(int argc, const char* const* argv, std::string& problem) {
  Arguments a;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](std::optional<std::string>& into) {
      if (into || i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    if (arg == "-C" || arg == "--format" || arg == "--charset") {
      if (!value(arg == "-C" ? a.dir : arg == "--format" ? a.format : a.charset)) {
        problem = arg + " needs one value";
        return std::nullopt;
      }
    } else if (arg.rfind("--format=", 0) == 0 && !a.format) {
      a.format = arg.substr(9);
    } else if (arg.rfind("--charset=", 0) == 0 && !a.charset) {
      a.charset = arg.substr(10);
    } else if (arg == "--yes" || arg == "--help" || arg == "--version") {
      (arg == "--yes" ? a.yes : arg == "--help" ? a.help : a.version) = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      problem = "unknown option " + arg;
      return std::nullopt;
    } else {
      a.words.push_back(arg);
    }
  }
  return a;
}

std::optional<DataFormat> FormatOf(const Arguments& a, const std::string& file = {}) {
  if (!a.format) return file.size() > 4 && file.substr(file.size() - 4) == ".csv" ? DataFormat::Csv : DataFormat::Json;
  if (*a.format == "json") return DataFormat::Json;
  if (*a.format == "csv") return DataFormat::Csv;
  return std::nullopt;
}

std::optional<ExportedData> ExportedOf(const std::string& word) {
  if (word == "players") return ExportedData::Players;
  if (word == "monsters") return ExportedData::Monsters;
  if (word == "settings") return ExportedData::Settings;
  return std::nullopt;
}

// The commands keep what they replace or delete, as the editor does.
Platform CommandPlatform() { return Platform{TodayFromClock, std::make_shared<BackupRun>(RunStampFromClock())}; }

// The command the words name, or nothing when they name none correctly.
std::function<int()> CommandOf(const Arguments& a) {
  const std::vector<std::string>& w = a.words;
  const bool options = a.format || a.yes;
  if (w[0] == "export" && w.size() == 2 && ExportedOf(w[1]) && FormatOf(a) && !a.yes) {
    return [what = *ExportedOf(w[1]), format = *FormatOf(a)] { return ExportCommand(".", what, format, std::cout); };
  }
  if (w[0] == "import" && w.size() == 3 && w[1] == "players" && FormatOf(a, w[2]) && !a.yes) {
    // FILE is where the caller is, not in the game directory of -C: as for
    // a shell's redirection of the export.
    const std::filesystem::path file = w[2] == "-" ? std::filesystem::path("-") : std::filesystem::absolute(w[2]);
    return [file, format = *FormatOf(a, w[2])] {
      return ImportPlayersCommand(".", file, format, CommandPlatform(), std::cin, std::cout, std::cerr);
    };
  }
  if (w[0] == "check" && w.size() == 1 && !options) return [] { return CheckCommand(".", std::cout); };
  if (w[0] == "reset" && w.size() == 1 && !a.format) {
    return [yes = a.yes] { return ResetCommand(".", yes, CommandPlatform(), std::cout, std::cerr); };
  }
  if (w[0] == "restore" && w.size() == 1 && !options) return [] { return ListBackupRuns(".", std::cout, std::cerr); };
  if (w[0] == "restore" && w.size() == 2 && !a.format) {
    return [run = w[1], yes = a.yes] {
      BackupRun keep(RunStampFromClock());
      return RestoreBackupRun(".", run, yes, std::cin, std::cout, std::cerr, keep);
    };
  }
  return {};
}

int UsageError(const std::string& what) {
  std::cerr << "velkedit: " << what << "\n\n" << Usage;
  return 2;
}

}  // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv) {
  CommandLine result;
  std::string problem;
  const std::optional<Arguments> a = Sorted(argc, argv, problem);
  if (!a) {
    result.exitStatus = UsageError(problem);
    return result;
  }
  if (a->help || a->version) {
    // Alone, they answer; with anything else they are a mistake.
    if (argc != 2) {
      result.exitStatus = UsageError("unexpected argument");
    } else {
      std::cout << (a->help ? std::string(Usage) : std::string("velkedit ") + VELK_VERSION + "\n");
      result.exitStatus = 0;
    }
    return result;
  }
  result.gameDir = a->dir.value_or("");
  if (a->words.empty()) {
    if (a->format || a->yes) result.exitStatus = UsageError("--format and --yes belong to a command");
    result.charset = a->charset.value_or("");
    if (a->charset && *a->charset != "cp437" && *a->charset != "utf-8" && *a->charset != "ascii")
      result.exitStatus = UsageError("--charset is cp437, utf-8 or ascii");
    return result;
  }
  if (a->charset) {
    result.exitStatus = UsageError("--charset belongs to the editor, not to a command");
    return result;
  }
  result.command = CommandOf(*a);
  if (!result.command) {
    const std::string& name = a->words[0];
    const bool known = name == "export" || name == "import" || name == "check" || name == "reset" || name == "restore";
    result.exitStatus = UsageError(known ? "wrong arguments for " + name : "unknown command " + name);
  }
  return result;
}

}  // namespace velk
