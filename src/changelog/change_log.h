#pragma once
// The change log: every save, import, reset and restore appends one record
// per value it changed to "velklog" in the game directory, beside velkbak.
// Each record is one line of JSON (time, user, action, file, player or
// monster, field, old and new value). Records are appended in place, each
// action's in one write of whole lines put on the disk before it returns;
// a power cut mid-write leaves at most a torn last line, which the next
// append leaves on a line of its own and the reader passes over. A new log
// (the first, or one begun by rotation) is written aside and renamed in, so
// it keeps the owner and mode of the log it follows the way the game's files
// do. A log with a second name (a hard link planted there) is rotated away
// first, never appended to. Editors write it one at a time (log_lock.h), so none writes into a log
// another is rotating. A group or others that may not read messages.dat may
// not read the log either: the records quote every name and text the sysop
// typed, and who deleted whom.
// Before a write would take the log past MaxLogSize it moves to velklog.1
// (the older ones one number up, KeptOldLogs of them) and a new one begins;
// an action with many records rotates as it goes, so no log passes the
// limit but by a record larger than the limit itself.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/fatal_error.h"
#include "changelog/file_changes.h"
#include "changelog/log_lock.h"
#include "program/program.h"

namespace velk {

constexpr const char* ChangeLogName = "velklog";
constexpr std::uintmax_t MaxLogSize = 1024 * 1024;
constexpr int KeptOldLogs = 3;

// The name of old log n (1 the newest).
std::string OldLogName(int n);

// The record line of a change, as the log holds it (ending in a line feed).
std::string RecordLine(const Change& c, const std::string& time, const RunUser& user);

// Appends the changes to the log of `dir`, rotating it whenever the next
// record would take it past MaxLogSize, once no other editor is writing it
// (waiting up to `lockWait`); the error when it cannot be written.
std::optional<FatalError> AppendToChangeLog(const std::filesystem::path& dir, const Platform& platform,
                                            const std::vector<Change>& changes,
                                            std::chrono::milliseconds lockWait = LogLockWait);

// The line that tells the sysop the log was not written.
std::string LogProblemLine(const FatalError& e);

// What one action changes, noted file by file and written to the log once
// the action is done.
class ChangeLog {
 public:
  explicit ChangeLog(std::string action) : action_(std::move(action)) {}

  // Runs `change` on `name` of `dir` (a delete, a file put back) and notes
  // what it changed.
  template <class F>
  void Around(const std::filesystem::path& dir, const std::string& name, F&& change) {
    const FileState before = StateOnDisk(dir, name);
    change();
    Note(ChangesBetween(action_, name, before, StateOnDisk(dir, name)));
  }

  // For a save, before it merges `name` with a change on disk: the file as
  // the run read it and the sysop's values.
  void BeforeMerge(const Program& p, const std::string& name);
  // Writes `name` with `write` and notes what the save changed, the values
  // taken from disk included.
  void Save(Program& p, const std::string& name, void (*write)(Program&));

  void Note(std::vector<Change> changes);
  // For a save: the message file purged of the players deleted, from
  // `before` to `after` bytes, `lines` lines taken out.
  void NotePurge(std::uintmax_t before, std::uintmax_t after, long lines);

  // Appends what was noted to the log; the line for the sysop when it could
  // not be written. Nothing noted writes nothing.
  std::optional<std::string> Write(const std::filesystem::path& dir, const Platform& platform) const;

 private:
  struct Read {
    KnownFile base;
    FileState edited;
  };
  std::string action_;
  std::vector<Change> changes_;
  std::map<std::string, Read> read_;
};

}  // namespace velk
