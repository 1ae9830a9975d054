// import players: a whole roster from a JSON or CSV file of the export's
// form, or only what changed from a base export to it. The files are checked
// completely first; a good import is saved through the editor's own save
// step for player.dat, unless a node of the game holds player.dat open.
#include <ostream>
#include <utility>

#include "base/data_file_names.h"
#include "base/fatal_error.h"
#include "commands/command_program.h"
#include "commands/commands.h"
#include "commands/import_base.h"
#include "commands/import_file.h"
#include "console/terminal_text.h"
#include "program/game_files.h"
#include "recordfile/file_system.h"
#include "roster/player_file.h"
#include "roster/player_match.h"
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
// as the editor's edits would: each is the player it is there, by place and
// identity (roster/player_match.h), or a new one, and the players of the
// file not imported are deleted. So what another program changes in
// player.dat meanwhile merges with the import as it does with a session in
// the editor, and the messages purged are those of the players deleted.
void SetRoster(PlayerRoster& r, const std::vector<PlayerRow>& rows) {
  const PlayerRoster read = r;
  r.Reset(static_cast<int>(rows.size()));
  for (size_t i = 0; i < rows.size(); ++i) {
    r.playerText[i + 1] = rows[i].text;
    r.playerStats[i + 1] = rows[i].stats;
  }
  const std::vector<int> match = MatchPlayers(read, r);
  std::vector<bool> taken(static_cast<size_t>(read.playerCount) + 1, false);
  for (int row = 1; row <= r.playerCount; ++row) {
    r.fileRow[static_cast<size_t>(row)] = match[static_cast<size_t>(row)];
    taken[static_cast<size_t>(match[static_cast<size_t>(row)])] = true;
  }
  for (int b = 1; b <= read.playerCount; ++b)
    if (!taken[static_cast<size_t>(b)]) r.deleted.push_back({b, read.playerText[b][Alias]});
}

// Reads player.dat as the editor reads it at start, so that the save knows
// what it replaces. A file too damaged to load (cut short, a count outside
// 0..908) is what an import is for: it is replaced whole, and said so.
void ReadReplacedRoster(Program& p, std::ostream& err) {
  try {
    LoadRoster(p);
  } catch (const FatalError& e) {
    if (e.number != InputPastEnd && e.number != SubscriptOutOfRange) throw;
    p.roster.Reset(0);  // nothing of it counts as read
    // Its bytes are known all the same (they were read before they were
    // parsed), so the save replaces them without a merge.
    err << "velkedit import: the old player.dat does not load (" << FatalErrorText(e) << "); it is replaced whole\n";
  }
}

std::string SourceName(const std::filesystem::path& file) {
  return file == "-" ? std::string("standard input") : file.string();
}

// The players of `file` in its form, or nothing when it cannot be read or
// holds a bad value (said on `err`).
std::optional<std::vector<PlayerRow>> ReadPlayers(const std::filesystem::path& file, DataFormat format,
                                                  std::istream& in, std::ostream& err) {
  ImportFile f = ReadImportFile(file, format, in);
  if (!f.unreadable.empty()) {
    err << "velkedit import: cannot read " << EscapedForTerminal(f.source) << ": " << f.unreadable << '\n';
    return std::nullopt;
  }
  if (!f.problems.Empty()) {
    ReportProblems(f.source, f.problems, err);
    return std::nullopt;
  }
  return std::move(f.rows);
}

// A node holding player.dat open would go on writing into the old file.
bool HeldOpen(const std::filesystem::path& dir, const Platform& platform, std::ostream& err) {
  const std::vector<std::string> lines =
      HolderLines(HoldersOf(dir, std::vector<std::string>{PlayerFileName}, platform.holders));
  for (const std::string& line : lines) err << "velkedit import: " << EscapedForTerminal(line) << '\n';
  if (!lines.empty())
    err << "velkedit import: their writes after the import would go to the old file; nothing was written"
           " (--force imports all the same)\n";
  return !lines.empty();
}

std::string Plural(int n, const char* one, const char* many) { return std::to_string(n) + (n == 1 ? one : many); }

// The import of what changed from BASE to FILE into the roster read from
// player.dat; with a conflict left unsettled nothing is written.
int SaveWithBase(Program& p, const std::vector<PlayerRow>& base, const std::vector<PlayerRow>& rows,
                 const ImportChoices& choices, const std::string& file, std::ostream& out, std::ostream& err) {
  BaseMerge merged = MergeImportWithBase(base, rows, p.roster, choices.settle);
  const std::string baseName = SourceName(choices.base);
  for (const Conflict& c : merged.conflicts)
    err << "velkedit import: "
        << EscapedForTerminal(c.who + ", " + c.field + ": " + c.ours + " in " + file + ", " + c.theirs +
                              " in player.dat (changed by the game)")
        << '\n';
  if (!merged.conflicts.empty()) {
    err << "velkedit import: " << Plural(static_cast<int>(merged.conflicts.size()), " value", " values")
        << " changed both in " << EscapedForTerminal(file) << " and by the game; nothing was written"
        << " (--ours takes the file's, --theirs the game's)\n";
    return 1;
  }
  for (const std::string& note : merged.report.notes) err << "velkedit import: " << EscapedForTerminal(note) << '\n';
  err << "velkedit import: from " << EscapedForTerminal(baseName) << " to " << EscapedForTerminal(file) << ": "
      << Plural(merged.changedValues, " value", " values") << " changed, "
      << Plural(merged.addedPlayers, " player", " players") << " added, " << merged.deletedPlayers
      << " deleted; the rest stays as player.dat holds it\n";
  p.roster = std::move(merged.roster);
  return SaveImportedRoster(p, out, err);
}

}  // namespace

int SaveImportedRoster(Program& p, std::ostream& out, std::ostream& err) {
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

int SaveImportedPlayers(Program& p, const std::vector<PlayerRow>& rows, std::ostream& out, std::ostream& err) {
  SetRoster(p.roster, rows);
  return SaveImportedRoster(p, out, err);
}

int ImportPlayersCommand(const std::filesystem::path& dir, const std::filesystem::path& file, DataFormat format,
                         const Platform& platform, std::istream& in, std::ostream& out, std::ostream& err,
                         const ImportChoices& choices) {
  const std::optional<std::vector<PlayerRow>> rows = ReadPlayers(file, format, in, err);
  if (!rows) return 1;
  const bool withBase = !choices.base.empty();
  std::optional<std::vector<PlayerRow>> base;
  if (withBase && !(base = ReadPlayers(choices.base, choices.baseFormat, in, err))) return 1;
  if (!choices.force && HeldOpen(dir, platform, err)) return 1;
  CommandProgram command(dir, platform);
  if (!withBase) {
    err << "velkedit import: without --base every field of every player is set from the file;"
           " what the game changed since the export is overwritten\n";
    if (FileExists(dir, PlayerFileName)) ReadReplacedRoster(command.program, err);
    return SaveImportedPlayers(command.program, *rows, out, err);
  }
  // The three-way merge needs player.dat as the game left it: one that
  // does not load stops the import (without --base it is replaced whole).
  if (FileExists(dir, PlayerFileName)) LoadRoster(command.program);
  return SaveWithBase(command.program, *base, *rows, choices, SourceName(file), out, err);
}

}  // namespace velk
