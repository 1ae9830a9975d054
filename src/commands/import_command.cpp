// import players: a whole roster from a JSON or CSV file of the export's
// form. The file is checked completely first; a good one is saved through
// the editor's own save step for player.dat.
#include <ostream>

#include "commands/command_program.h"
#include "commands/commands.h"
#include "commands/import_file.h"
#include "console/terminal_text.h"
#include "program/progress.h"
#include "base/fatal_error.h"
#include "base/fatal_error.h"
#include "recordfile/file_system.h"
#include "roster/player_file.h"
#include "save/save.h"

namespace velk {

namespace {

// A problem may quote the file (a key, a cell): escaped, so that no control
// byte of it reaches the terminal.
void ReportProblems(const std::string& source, const ImportProblems& problems, std::ostream& err) {
  for (const std::string& problem : problems.Shown())
    err << "velkedit import: " << EscapedForTerminal(source + ": " + problem) << '\n';
  if (problems.Total() > problems.Shown().size())
    err << "velkedit import: ... and " << problems.Total() - problems.Shown().size() << " more\n";
  err << "velkedit import: nothing was changed\n";
}

// The imported players take the place of the roster read from player.dat
// as the editor's edits would: each is the player of the same real name
// there, or a new one, and the players of the file not imported are
// deleted. So what another program changes in player.dat meanwhile merges
// with the import as it does with a session in the editor.
void SetRoster(PlayerRoster& r, const std::vector<PlayerRow>& rows) {
  const PlayerRoster read = r;
  std::vector<bool> taken(read.playerCount + 1, false);
  r.Reset(static_cast<int>(rows.size()));
  for (size_t i = 0; i < rows.size(); ++i) {
    const int row = static_cast<int>(i) + 1;
    r.playerText[row] = rows[i].text;
    r.playerStats[row] = rows[i].stats;
    r.fileRow[row] = 0;
    for (int b = 1; b <= read.playerCount && r.fileRow[row] == 0; ++b) {
      if (!taken[b] && read.playerText[b][RealName] == rows[i].text[RealName]) {
        r.fileRow[row] = b;
        taken[b] = true;
      }
    }
  }
  for (int b = 1; b <= read.playerCount; ++b)
    if (!taken[b]) r.deleted.push_back({b, read.playerText[b][Alias]});
}

// Reads player.dat as the editor reads it at start, so that the save knows
// what it replaces. A file too damaged to load (cut short, a count outside
// 0..908) is what an import is for: it is replaced whole, and said so.
void ReadReplacedRoster(Program& p, std::ostream& err) {
  try {
    LoadRoster(p);
  } catch (const FatalError& e) {
    if (e.number != InputPastEnd && e.number != SubscriptOutOfRange) throw;
    p.roster.Reset(0);   // nothing of it counts as read
    // Its bytes are known all the same (they were read before they were
    // parsed), so the save replaces them without a merge.
    err << "velkedit import: the old player.dat does not load (" << FatalErrorText(e) << "); it is replaced whole\n";
  }
}

}  // namespace

int SaveImportedPlayers(Program& p, const std::vector<PlayerRow>& rows, std::ostream& out, std::ostream& err) {
  SetRoster(p.roster, rows);
  p.flags.playersDirty = true;
  try {
    for (const std::string& line : SavePlayerFile(p, "import"))
      err << "velkedit import: " << EscapedForTerminal(line) << '\n';
  } catch (const QuestionWithoutTerminal&) {
    err << "velkedit import: another program changed player.dat during the import, in a value the import"
           " changes too; nothing was written (run the import again)\n";
    return 1;
  }
  const int count = p.roster.playerCount;
  out << "velkedit import: " << count << (count == 1 ? " player" : " players") << " written to player.dat\n";
  return 0;
}

int ImportPlayersCommand(const std::filesystem::path& dir, const std::filesystem::path& file, DataFormat format,
                         const Platform& platform, std::istream& in, std::ostream& out, std::ostream& err) {
  const ImportFile f = ReadImportFile(file, format, in);
  if (!f.unreadable.empty()) {
    err << "velkedit import: cannot read " << EscapedForTerminal(f.source) << ": " << f.unreadable << '\n';
    return 1;
  }
  if (!f.problems.Empty()) {
    ReportProblems(f.source, f.problems, err);
    return 1;
  }
  CommandProgram command(dir, platform);
  if (FileExists(dir, "player.dat")) ReadReplacedRoster(command.program, err);
  return SaveImportedPlayers(command.program, f.rows, out, err);
}

}  // namespace velk
