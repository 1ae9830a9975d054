#include "roster/delete_player.h"

#include <set>

#include "backup/backup_run.h"
#include "recordfile/fatal_error.h"
#include "recordfile/file_system.h"
#include "recordfile/record_reader.h"
#include "recordfile/record_writer.h"
#include "recordfile/syscalls.h"

namespace velk {
namespace {

constexpr const char* MessageFile = "messages.dat";
constexpr const char* MessageWorkFile = "me010101.dat";
constexpr const char* DeletedAliasMark = "f|x";

}  // namespace

void DeletePlayer(Program& p) {
  Console& c = p.console;
  PlayerRoster& r = p.roster;
  c.SetColor(12);
  c.PrintText("Are you sure you want to delete ");
  c.SetColor(14);
  c.PrintText(r.playerText[r.currentPlayer][RealName]);
  c.SetColor(12);
  c.PrintText("? (y/N)");
  c.NewLine();
  if (c.WaitKey() != "Y") return;
  // The empty player shown when there are no players is not a player of the
  // file: there is nothing to remove and no messages to purge.
  if (r.playerCount < 1) return;

  // Only the roster in memory changes; the save writes player.dat and then
  // purges the messages of every player deleted, so a run left without
  // saving leaves both files as they were.
  r.deleted.push_back({r.fileRow[r.currentPlayer], r.playerText[r.currentPlayer][Alias]});
  r.RemovePlayer(r.currentPlayer);
  r.currentPlayer = 1;
  if (r.playerCount == 0) {
    // Row 1 is now the empty player the editor shows, not the one deleted.
    r.playerText[1] = {};
    r.playerStats[1] = {};
  }
}

void PurgeDeletedPlayers(Program& p) {
  std::vector<std::string> aliases;
  for (const PlayerDeletion& deletion : p.roster.deleted) aliases.push_back(deletion.alias);
  p.roster.deleted.clear();
  if (!aliases.empty() && FileExists(p.gameDir, MessageFile)) PurgePlayerMessages(p, aliases);
}

// A message to a player is its alias line, one more line, a count line and
// that many text lines. The file can be large, so it is streamed line by line
// into the work file, which then replaces it in one rename: at every moment
// either the old or the new message file is in place.
void PurgePlayerMessages(Program& p, const std::vector<std::string>& aliases) {
  RecordReader in(p.gameDir, MessageFile);
  RecordWriter out(p.gameDir, MessageWorkFile);
  const std::set<std::string> dropped(aliases.begin(), aliases.end());
  std::set<std::string> mentions;
  for (const std::string& alias : aliases) mentions.insert("f" + alias);
  std::string line;
  // The game stops reading at a Ctrl-Z, and so does the purge: the file
  // written ends there.
  while (!in.AtEndOfFile()) {
    in.ReadLineField(line);
    // The mark is made first; the marked line is then tested like any other.
    if (mentions.count(line) != 0) line = DeletedAliasMark;
    if (dropped.count(line) != 0) {
      in.ReadLineField(line);
      double count = in.ReadNumberField();
      for (double i = 1; i <= count; ++i) in.ReadLineField(line);
      continue;
    }
    out.WriteTextLine(line);
  }
  in.Close();
  try {
    out.Commit();
    // The new file takes the message file's permissions: the game may run as
    // another user who shares it through its group or other bits.
    std::error_code error;
    fs::file_status old = fs::status(ResolveName(p.gameDir, MessageFile), error);
    if (!error) fs::permissions(ResolveName(p.gameDir, MessageWorkFile), old.permissions(), error);
    KeepBackup(p, MessageFile);
    RenameOver(p.gameDir, MessageWorkFile, MessageFile);
  } catch (const FatalError&) {
    // Whichever message file is in place stays, the old or the new one; the
    // work file is not left beside it.
    sys::Unlink(ResolveName(p.gameDir, MessageWorkFile).c_str());
    throw;
  }
}

}  // namespace velk
