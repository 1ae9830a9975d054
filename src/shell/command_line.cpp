#include "shell/command_line.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <memory>
#include <string>

#include "backup/backup_run.h"
#include "backup/restore.h"
#include "shell/clock.h"

namespace velk {

namespace {

// Shown after the usage and the options.
const char* const About =
    "The sysop's editor for the VELK game: edits the player roster, monster\n"
    "names, fights per day, locked baud rate and FOSSIL switch, resets the\n"
    "game, writes the BBS batch file and starts the game as a player.\n"
    "Without a command it opens the editor on the game directory (the current\n"
    "directory unless -C names another).\n"
    "\n"
    "See velkedit(1) for the manual.";

// Each command adds its subcommand to the parser and, once the arguments are
// known to be good, leaves in `command` what runs it.
using CommandAdder = void (*)(CLI::App& app, std::function<int()>& command);

void AddRestore(CLI::App& app, std::function<int()>& command) {
  struct Arguments {
    std::string run;
    bool yes = false;
  };
  auto args = std::make_shared<Arguments>();
  CLI::App* sub = app.add_subcommand("restore", "List the kept backup runs, or put the files of RUN back");
  sub->add_option("RUN", args->run, "The run to put back, as the list names it")->type_name("");
  sub->add_flag("--yes", args->yes, "Put the files back without asking");
  sub->footer("Runs are kept in velkbak/ of the game directory, one folder a run of the editor.\n"
              "See velkedit(1) for the manual.");
  sub->callback([args, &command] {
    command = [args] {
      if (args->run.empty()) return ListBackupRuns(".", std::cout, std::cerr);
      BackupRun keep(RunStampFromClock());
      return RestoreBackupRun(".", args->run, args->yes, std::cin, std::cout, std::cerr, keep);
    };
  });
}

constexpr CommandAdder Commands[] = {AddRestore};

int UsageError(const CLI::App& app, const std::string& what) {
  std::cerr << "velkedit: " << what << '\n' << app.help();
  return 2;
}

// --help and --version answer on standard output, unless a stray argument
// came with them: that is a usage error like any other.
int Answer(const CLI::App& app, const std::string& text) {
  if (app.remaining_size(true) != 0) return UsageError(app, "unexpected argument");
  std::cout << text;
  return 0;
}

}  // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv) {
  CommandLine result;
  CLI::App app("", "velkedit");
  app.footer(About);
  app.set_version_flag("--version", std::string("velkedit ") + VELK_VERSION, "Print the version and exit");
  // -C may stand before or after the command's name.
  app.fallthrough();
  app.require_subcommand(0, 1);
  std::string dir;
  app.add_option("-C", dir, "The game directory (default: the current directory)")->type_name("DIR");
  for (CommandAdder add : Commands) add(app, result.command);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    result.exitStatus = Answer(app, app.help());
  } catch (const CLI::CallForVersion& version) {
    result.exitStatus = Answer(app, version.what() + std::string("\n"));
  } catch (const CLI::ParseError& error) {
    result.exitStatus = UsageError(app, error.what());
  }
  result.gameDir = dir;
  return result;
}

}  // namespace velk
