#include "roster/late_messages.h"

#include <chrono>
#include <thread>

#include "backup/backup_run.h"
#include "base/data_file_names.h"
#include "base/fatal_error.h"
#include "recordfile/record_reader.h"
#include "recordfile/record_writer.h"
#include "roster/message_purge.h"

namespace velk {

namespace {

constexpr const char* MessageFile = MessagesFileName;
// A node that goes on appending: after this many looks in one go, the rest
// waits in the held file for the next save, and that is said.
constexpr int LateLooks = 4;
// A message caught half-appended is looked at again this often, a
// millisecond apart, before it counts as cut.
constexpr int SettleLooks = 20;
constexpr auto SettlePause = std::chrono::milliseconds(1);

void LeaveInBackup(Program& p, const ReplacedMessages& r, const std::string& why, std::vector<std::string>& notes) {
  notes.push_back(std::string(MessageFile) + ": " + why + ";");
  if (!p.platform.backups) {
    notes.push_back("no backup is kept of them.");
    return;
  }
  const std::string where = p.platform.backups->KeepOpenFile(p.gameDir, MessageFile, r.file.Fd());
  notes.push_back("those messages are kept in " + where + ".");
}

// Filters the whole lines of `tail` onto the end of the live file; the
// bytes taken, or -1 when a message to drop is not whole yet. A Ctrl-Z ends
// the file for good.
off_t AddLines(Program& p, ReplacedMessages& r, const std::string& tail) {
  const size_t end = tail.rfind("\r\n");
  if (end == std::string::npos) return -1;
  const std::string lines = tail.substr(0, end + 2);
  RecordReader in(RecordReader::InMemory{}, lines, r.file.Path());
  RecordWriter out(RecordWriter::Appending{}, p.messagesWritten.path, p.messagesWritten.status);
  MessagePurge purge(in, out, r.aliases);
  try {
    purge.Stream();
  } catch (const FatalError& e) {
    if (e.number != InputPastEnd) throw;
    return -1;
  }
  purge.Finish();
  out.Commit();
  if (purge.Ended()) r.joinable = false;
  return static_cast<off_t>(lines.size());
}

// What one held file has beyond what was taken. An append in progress is
// let finish first: the tail is taken once it stayed the same for a moment.
void TakeFrom(Program& p, ReplacedMessages& r, std::vector<std::string>& notes) {
  for (int look = 1, settle = 0;;) {
    const std::string tail = r.file.BytesFrom(r.taken);
    if (tail.empty()) return;
    if (look > LateLooks) {
      notes.push_back(std::string(MessageFile) +
                      ": the game went on appending to the file replaced; the rest is taken in at the next save.");
      return;
    }
    const char* why = !r.joinable             ? "what the game appended to the file replaced does not join on"
                      : settle == SettleLooks ? "what the game appended to the file replaced ends inside a message"
                                              : nullptr;
    if (why) {
      LeaveInBackup(p, r, why, notes);
      r.taken += static_cast<off_t>(tail.size());
      return;
    }
    std::this_thread::sleep_for(SettlePause);
    if (r.file.BytesFrom(r.taken).size() != tail.size()) {
      ++look;
      continue;
    }
    off_t taken = 0;
    try {
      taken = AddLines(p, r, tail);
    } catch (const FatalError& e) {
      if (e.number != PathFileAccessError && e.number != FileNotFound) throw;
      // The game put a message file of its own in place meanwhile.
      LeaveInBackup(p, r, "the file in its place is not the one the purge wrote", notes);
      r.taken += static_cast<off_t>(tail.size());
      return;
    }
    if (taken < 0) {
      ++settle;
      continue;
    }
    r.taken += taken;
    ++look;
    settle = 0;
  }
}

}  // namespace

void HoldReplacedMessages(Program& p, const RecordReader& in, const RecordWriter& out,
                          const std::vector<std::string>& aliases, bool joinable) {
  p.messagesWritten = WrittenFile{out.Target(), out.Written()};
  p.replacedMessages.push_back({HeldFile(in.Fd(), in.Path()), in.Position(), joinable, aliases});
}

std::vector<std::string> TakeLateMessages(Program& p) {
  std::vector<std::string> notes;
  for (ReplacedMessages& r : p.replacedMessages) TakeFrom(p, r, notes);
  return notes;
}

}  // namespace velk
