#include "roster/delete_player.h"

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

  const std::string alias = r.playerText[r.currentPlayer][Alias];
  const int last = r.playerCount;
  // The last player takes the deleted one's row (onto itself when it is the
  // one deleted); the editor keeps currentPlayer within 1..N.
  for (int field = 1; field <= PlayerTextFields; ++field) r.playerText[r.currentPlayer][field] = r.playerText[last][field];
  for (int field = 1; field <= PlayerStatFields; ++field) r.playerStats[r.currentPlayer][field] = r.playerStats[last][field];
  r.playerCount = last - 1;
  r.currentPlayer = 1;
  if (r.playerCount == 0) {
    // Row 1 is now the empty player the editor shows, not the one deleted.
    r.playerText[1] = {};
    r.playerStats[1] = {};
  }
  PurgePlayerMessages(p, alias);
}

// A message to a player is its alias line, one more line, a count line and
// that many text lines. The file can be large, so it is streamed line by line
// into the work file, which then replaces it in one rename: at every moment
// either the old or the new message file is in place.
void PurgePlayerMessages(Program& p, const std::string& alias) {
  RecordReader in(p.gameDir, MessageFile);
  RecordWriter out(p.gameDir, MessageWorkFile);
  const std::string mention = "f" + alias;
  std::string line;
  while (!in.AtEndOfFile()) {
    in.ReadLineField(line);
    // The mark is made first; the marked line is then tested like any other.
    if (line == mention) line = DeletedAliasMark;
    if (line == alias) {
      in.ReadLineField(line);
      double count = in.ReadNumberField();
      for (double i = 1; i <= count; ++i) in.ReadLineField(line);
      continue;
    }
    out.WriteTextLine(line);
  }
  // The game stops reading at a Ctrl-Z too; whatever lies behind one is not
  // ours to drop, so it is kept byte for byte.
  in.CopyRest([&](std::string_view bytes) { out.WriteText(bytes); });
  in.Close();
  try {
    out.Commit();
    // The new file takes the message file's permissions: the game may run as
    // another user who shares it through its group or other bits.
    std::error_code error;
    fs::file_status old = fs::status(ResolveName(p.gameDir, MessageFile), error);
    if (!error) fs::permissions(ResolveName(p.gameDir, MessageWorkFile), old.permissions(), error);
    RenameOver(p.gameDir, MessageWorkFile, MessageFile);
  } catch (const FatalError&) {
    // Whichever message file is in place stays, the old or the new one; the
    // work file is not left beside it.
    sys::Unlink(ResolveName(p.gameDir, MessageWorkFile).c_str());
    throw;
  }
}

}  // namespace velk
