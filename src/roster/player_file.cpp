#include "roster/player_file.h"

#include "base/data_file_names.h"
#include "base/fatal_error.h"
#include "base/number_text.h"
#include "program/known_files.h"
#include "program/player_fields.h"
#include "recordfile/record_writer.h"
#include "roster/roster_merge.h"

namespace velk {

namespace {
constexpr const char* PlayerFile = PlayerFileName;
}  // namespace

void CreateEmptyPlayerFile(Program& p, const struct stat* like) {
  RecordWriter out(p.gameDir, PlayerFile);
  if (like) out.TakePermissionsOf(*like);
  out.WriteNumberLine(0, SingleDigits);
  out.Commit();
}

void ReadRoster(RecordReader& in, PlayerRoster& r) {
  double count = in.ReadNumberField();
  int n = RoundToInt32(count);
  if (n < 0 || n > MaxPlayers) in.RefuseField(SubscriptOutOfRange, "load the player roster");
  r.Reset(n);
  for (int player = 1; player <= n; ++player) {
    for (const PlayerField& f : PlayerFields()) {
      if (f.kind == FieldKind::Text) {
        r.playerText[player][f.field] = in.ReadLineField();
      } else {
        // Out-of-range values are clamped to the nearest 32-bit value.
        r.playerStats[player][f.field] = RoundToInt32(in.ReadNumberField());
      }
    }
  }
}

void WriteRoster(const PlayerRoster& r, RecordWriter& out) {
  out.WriteNumberLine(r.playerCount, SingleDigits);
  for (int player = 1; player <= r.playerCount; ++player) {
    for (const PlayerField& f : PlayerFields()) {
      if (f.kind == FieldKind::Text) {
        out.WriteTextLine(r.playerText[player][f.field]);
      } else {
        out.WriteNumberLine(r.playerStats[player][f.field], StatDigits);
      }
    }
  }
}

void LoadRoster(Program& p) {
  ReadKnownFile(p, PlayerFile, [&](RecordReader& in) { ReadRoster(in, p.roster); });
}

void SaveRoster(Program& p) {
  WriteKnownFile(p, PlayerFile, [&](RecordWriter& out) { WriteRoster(p.roster, out); });
  // The file now holds the roster as it is: each row is its own file row,
  // and the deletions are in it; only their messages are left to purge.
  for (int row = 0; row < static_cast<int>(p.roster.fileRow.size()); ++row) p.roster.fileRow[row] = row;
  for (const PlayerDeletion& deletion : p.roster.deleted) p.messagesToPurge.push_back(deletion.alias);
  p.roster.deleted.clear();
}

MergeReport MergeRosterFile(Program& p, const std::string& disk, const AskKeepOurs& ask) {
  PlayerRoster base, onDisk;
  ReadRoster(*ReaderOver(p, PlayerFile, disk), onDisk);
  const KnownFile& known = p.knownFiles[PlayerFile];
  if (known.exists) {
    ReadRoster(*ReaderOver(p, PlayerFile, known.bytes), base);
  } else {
    base.Reset(0);  // the file appeared since it was looked for
  }
  return MergeRoster(base, p.roster, onDisk, ask, p.playersFromGame);
}

// The rows of memory are matched to `was` by real name for the merge, and to
// the file as written afterwards, so a later merge with the disk finds them.
MergeReport MergeRosterLate(Program& p, const KnownFile& was, const std::string& now, const AskKeepOurs& ask) {
  PlayerRoster base, late, written;
  if (was.exists) {
    ReadRoster(*ReaderOver(p, PlayerFile, was.bytes), base);
  } else {
    base.Reset(0);
  }
  ReadRoster(*ReaderOver(p, PlayerFile, now), late);
  ReadRoster(*ReaderOver(p, PlayerFile, p.knownFiles[PlayerFile].bytes), written);
  std::vector<PlayerDeletion> unpurged = std::move(p.roster.deleted);
  MatchRows(p.roster, base, true);
  MergeReport report = MergeRoster(base, p.roster, late, ask, p.playersFromGame);
  MatchRows(p.roster, written, false);
  p.roster.deleted = std::move(unpurged);
  return report;
}

}  // namespace velk
