#include "roster/message_file.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "backup/backup_run.h"
#include "base/data_file_names.h"
#include "base/fatal_error.h"
#include "program/progress.h"
#include "recordfile/file_system.h"
#include "recordfile/record_reader.h"
#include "recordfile/record_writer.h"
#include "roster/late_messages.h"
#include "roster/message_purge.h"

namespace velk {
namespace {

constexpr const char* MessageFile = MessagesFileName;
constexpr const char* MessageWorkFile = "me010101.dat";
// A message file replaced again and again: the last attempt replaces it
// with what it has.
constexpr int PurgeAttempts = 10;
// A game that appends faster than the disk takes a sync: after this many
// rounds the purge ends with what it has read (the rest of the appends is in
// the old file, kept in velkbak).
constexpr int GrowthRounds = 50;
// A file that grew while it was read and now ends inside a line may be in
// the middle of an append: it is looked at again this often, a millisecond
// apart, before its last line is taken as it is.
constexpr int SettleLooks = 20;
constexpr auto SettlePause = std::chrono::milliseconds(1);

// One purge of messages.dat, on as long as the file grows; false when it
// has to start over (the file was replaced, or an append was caught in the
// middle of a dropped message).
bool PurgeOnce(Program& p, const std::vector<std::string>& aliases, bool lastTry, MessagesPurged* purged) {
  using Since = RecordReader::Since;
  RecordReader in(p.gameDir, MessageFile);
  RecordWriter out(p.gameDir, MessageFile, MessageWorkFile);
  MessagePurge purge(in, out, aliases);
  std::error_code unknown;
  const uintmax_t size = std::filesystem::file_size(in.Path(), unknown);
  Progress progress("Purging", in.Path().string(), unknown ? 0 : size);
  purge.ReportTo(&progress);
  // The file as read; appends that come after the last look below land in
  // the old file, held open afterwards and looked at again.
  KeepBackup(p, MessageFile);
  bool grew = false;
  for (int round = 1, looks = 0;; ++round) {
    try {
      purge.Stream();
    } catch (const FatalError& e) {
      if (e.number != InputPastEnd || lastTry || in.Recheck() == Since::Same) throw;
      return false;
    }
    // The work file goes to disk before the last look, so that only the
    // rename follows it.
    out.Sync();
    const Since since = in.Recheck();
    if (since == Since::Replaced && !lastTry) return false;
    const bool grown = since == Since::Grown && !purge.Ended();
    grew = grew || grown;
    if (grown && round < GrowthRounds) continue;
    if (grown || !grew || purge.Ended() || purge.BetweenLines() || ++looks >= SettleLooks) break;
    std::this_thread::sleep_for(SettlePause);
  }
  const bool joinable = purge.BetweenLines() && !purge.Ended();
  purge.Finish();
  out.Commit();
  // Nodes that hold the old file open append there from now on.
  HoldReplacedMessages(p, in, out, aliases, joinable);
  // What the purge took out, for the change log; after the hold above, so
  // nothing comes between the rename and it.
  if (purged) {
    // The file as read, what grew in while it was read included.
    const uintmax_t read = std::max<uintmax_t>(unknown ? 0 : size, static_cast<uintmax_t>(in.Position()));
    *purged = {true, read, static_cast<uintmax_t>(out.Written().st_size), purge.LinesTaken()};
  }
  in.Close();
  return true;
}

}  // namespace

std::vector<std::string> PurgeDeletedPlayers(Program& p, MessagesPurged* purged) {
  if (p.messagesToPurge.empty() || !EntryExists(p.gameDir, MessageFile)) {
    p.messagesToPurge.clear();
    return TakeLateMessages(p);
  }
  // A purge that fails leaves them to the next save.
  std::vector<std::string> notes = PurgePlayerMessages(p, p.messagesToPurge, purged);
  p.messagesToPurge.clear();
  return notes;
}

// The game may append to messages.dat while it is purged. Before the work
// file replaces it, the purge looks again: new bytes go through the same
// filter; a file replaced meanwhile, or shorter than what was read, starts
// the purge over. What remains open is the moment between that last look
// and the rename: appends in it land in the old file, which stays open and
// is looked at again after the rename.
std::vector<std::string> PurgePlayerMessages(Program& p, const std::vector<std::string>& aliases,
                                             MessagesPurged* purged) {
  int attempt = 1;
  while (!PurgeOnce(p, aliases, attempt == PurgeAttempts, purged)) ++attempt;
  return TakeLateMessages(p);
}

}  // namespace velk
