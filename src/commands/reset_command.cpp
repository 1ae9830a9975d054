// reset --yes: the complete reset of the main menu's key R, for cron.
#include <ostream>

#include "commands/command_program.h"
#include "commands/commands.h"
#include "console/terminal_text.h"
#include "program/game_files.h"
#include "reset/complete_reset.h"

namespace velk {

int ResetCommand(const std::filesystem::path& dir, bool yes, const Platform& platform, std::ostream& out,
                 std::ostream& err, bool force) {
  if (!yes) {
    err << "velkedit reset: the complete reset deletes every player and the game's state files;"
           " \"velkedit reset --yes\" does it. Nothing was deleted.\n";
    return 2;
  }
  // A node in the game would go on with the files it holds open, deleted.
  const std::vector<std::string> held = HolderLines(HoldersOf(dir, ResetFiles(), platform.holders));
  if (!force && !held.empty()) {
    for (const std::string& line : held) err << "velkedit reset: " << EscapedForTerminal(line) << '\n';
    err << "velkedit reset: the game is running; nothing was deleted (--force resets all the same)\n";
    return 1;
  }
  CommandProgram command(dir, platform);
  const std::optional<std::string> logProblem =
      DeleteGameState(command.program, [&out, &err](const char* name, int deleted, const char* left) {
        if (deleted == 1) out << "deleted " << name << '\n';
        if (deleted > 1) out << "deleted " << name << " (" << deleted << " files of that name)\n";
        // Not the game's file, so not the reset's to delete; but the game will
        // not start over cleanly while it stands there.
        if (left) err << "velkedit reset: left " << name << ": " << left << " stands at that name, not a file\n";
      });
  out << "Reset finished: player.dat holds no players\n";
  if (logProblem) err << "velkedit reset: " << *logProblem << '\n';
  return 0;
}

}  // namespace velk
