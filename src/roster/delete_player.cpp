#include "roster/delete_player.h"

#include "recordfile/record_reader.h"
#include "recordfile/record_writer.h"
#include "roster/message_purge.h"

namespace velk {
namespace {

constexpr const char* MessageFile = "messages.dat";
constexpr const char* MessageWorkFile = "me010101.dat";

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

// The message file can be large, so it is streamed into the work file beside
// it, which then replaces it in one rename: at every moment either the old or
// the new message file is in place. A failure removes the work file again.
void PurgePlayerMessages(Program& p, const std::string& alias) {
  RecordReader in(p.gameDir, MessageFile);
  RecordWriter out(p.gameDir, MessageFile, MessageWorkFile);
  PurgeMessages(in, out, alias);
  in.Close();
  out.Commit();
}

}  // namespace velk
