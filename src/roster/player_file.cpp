#include "roster/player_file.h"

#include "recordfile/fatal_error.h"
#include "recordfile/number_text.h"
#include "recordfile/record_writer.h"

namespace velk {

void CreateEmptyPlayerFile(Program& p) {
  RecordWriter out(p.gameDir, "player.dat");
  out.WriteNumberLine(0, SingleDigits);
  out.Commit();
}

void ReadRoster(RecordReader& in, PlayerRoster& r) {
  double count = in.ReadNumberField();
  int n = RoundToInt32(count);
  if (n < 0 || n > MaxPlayers) in.RefuseField(SubscriptOutOfRange, "load the player roster");
  r.Reset(n);
  for (int player = 1; player <= n; ++player) {
    for (int field = 1; field <= PlayerTextFields; ++field) r.playerText[player][field] = in.ReadLineField();
    for (int field = 1; field <= PlayerStatFields; ++field) {
      // Out-of-range values are clamped to the nearest 32-bit value.
      r.playerStats[player][field] = RoundToInt32(in.ReadNumberField());
    }
  }
}

void LoadRoster(Program& p) {
  RecordReader in(p.gameDir, "player.dat");
  ReadRoster(in, p.roster);
  RememberFile(p, "player.dat");
}

void SaveRoster(Program& p) {
  const PlayerRoster& r = p.roster;
  RecordWriter out(p.gameDir, "player.dat");
  out.WriteNumberLine(r.playerCount, SingleDigits);
  for (int player = 1; player <= r.playerCount; ++player) {
    for (int field = 1; field <= PlayerTextFields; ++field) out.WriteTextLine(r.playerText[player][field]);
    for (int field = 1; field <= PlayerStatFields; ++field) out.WriteNumberLine(r.playerStats[player][field], StatDigits);
  }
  out.Commit();
}

}  // namespace velk
