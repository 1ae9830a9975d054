#include "changelog/change_log.h"

#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <system_error>

#include "backup/scoped_fd.h"
#include "base/data_file_names.h"
#include "changelog/run_user.h"
#include "console/cp437.h"
#include "recordfile/data_file.h"
#include "recordfile/file_detail.h"
#include "recordfile/file_system.h"
#include "recordfile/record_reader.h"
#include "recordfile/record_writer.h"
#include "recordfile/syscalls.h"

namespace velk {

namespace {

FileState StateOfKnown(const std::string& name, const KnownFile& known) {
  return StateOfBytes(name, known.exists ? std::optional<std::string>(known.bytes) : std::nullopt);
}

// The permission classes that may not read messages.dat.
mode_t ClosedLikeMessages(const std::filesystem::path& dir) {
  struct stat st {};
  if (!FileExists(dir, MessagesFileName) || sys::Stat(ResolveName(dir, MessagesFileName).c_str(), &st) != 0) return 0;
  mode_t closed = 0;
  if ((st.st_mode & S_IRGRP) == 0) closed |= S_IRWXG;
  if ((st.st_mode & S_IROTH) == 0) closed |= S_IRWXO;
  return closed;
}

// velklog.2 becomes velklog.3 and so on, the oldest dropped, then velklog
// itself velklog.1. Renames of names in the game directory: a link planted
// at an old log's name is moved or removed itself, never followed.
void MoveOldLogs(const std::filesystem::path& dir) {
  const std::filesystem::path log = ResolveName(dir, ChangeLogName);
  for (int n = KeptOldLogs; n >= 1; --n) {
    const std::filesystem::path from = n == 1 ? log : dir / OldLogName(n - 1);
    const std::filesystem::path to = dir / OldLogName(n);
    if (sys::Rename(from.c_str(), to.c_str()) != 0 && errno != ENOENT) detail::ThrowErrno(errno, "rename", from);
  }
}

// True when the last byte of `log` (of `size` bytes) is not a line feed:
// an append was cut short there (a power cut mid-write).
bool EndsMidLine(const std::filesystem::path& log, std::uintmax_t size) {
  if (size == 0) return false;
  const ScopedFd fd(OpenForReading(log));
  char last = '\n';
  if (lseek(fd.get(), static_cast<off_t>(size - 1), SEEK_SET) < 0 || sys::Read(fd.get(), &last, 1) != 1)
    detail::ThrowErrno(errno, "read", log);
  return last != '\n';
}

// Adds whole lines to the log in place, each batch in one write and synced;
// after Rotate() the next batch begins a new log.
class LogAppender {
 public:
  explicit LogAppender(const std::filesystem::path& dir) : dir_(dir), closed_(ClosedLikeMessages(dir)) {
    const DataFile log = ResolveForWriting(dir, ChangeLogName);
    exists_ = log.exists;
    size_ = exists_ ? static_cast<std::uintmax_t>(log.status.st_size) : 0;
    // A log with a second name may be another file linked in: it is moved
    // away whole and never written through.
    fresh_ = exists_ && log.status.st_nlink > 1;
  }

  std::uintmax_t Size() const { return fresh_ ? 0 : size_; }

  void Rotate() { fresh_ = exists_; }

  void Add(const std::string& lines) {
    if (lines.empty()) return;
    if (exists_ && !fresh_) {
      Append(lines);
    } else {
      Begin(lines);
    }
  }

 private:
  void Append(const std::string& lines) {
    const DataFile log = ResolveForWriting(dir_, ChangeLogName);
    RecordWriter out(RecordWriter::Appending{}, log.path, log.status);
    out.ClearPermissions(closed_);
    // What a cut-short append left stays a line of its own, not the start
    // of this batch's first record.
    if (EndsMidLine(log.path, static_cast<std::uintmax_t>(log.status.st_size))) out.WriteText("\n");
    out.WriteText(lines);
    out.Commit();
    size_ = static_cast<std::uintmax_t>(out.Written().st_size);
  }

  // A new log, put in place of the old one (moved to velklog.1) or of none.
  // The writer takes the old log's owner and mode, so it is prepared before
  // the old one moves away.
  void Begin(const std::string& lines) {
    RecordWriter out(dir_, ChangeLogName);
    out.ClearPermissions(closed_);
    out.WriteText(lines);
    out.Sync();
    if (fresh_) MoveOldLogs(dir_);
    out.Commit();
    exists_ = true;
    fresh_ = false;
    size_ = lines.size();
  }

  std::filesystem::path dir_;
  mode_t closed_;
  bool exists_ = false;
  bool fresh_ = false;  // the next lines begin a new log
  std::uintmax_t size_ = 0;
};

std::string Utf8(const std::string& cp437) { return Cp437TextToUtf8(cp437); }

}  // namespace

std::string OldLogName(int n) { return std::string(ChangeLogName) + "." + std::to_string(n); }

std::string RecordLine(const Change& c, const std::string& time, const RunUser& user) {
  nlohmann::ordered_json record = {
      {"time", time},       {"user", user.name},      {"uid", user.uid},         {"sudoUser", user.sudoCaller},
      {"action", c.action}, {"file", c.file},         {"who", Utf8(c.who)},      {"alias", Utf8(c.alias)},
      {"change", c.kind},   {"field", Utf8(c.field)}, {"old", Utf8(c.oldValue)}, {"new", Utf8(c.newValue)},
  };
  if (!user.bbsCaller.empty()) {
    record["bbsCaller"] = Utf8(user.bbsCaller);
    record["node"] = user.node;
  }
  // A user name that is not UTF-8 (the system's, not ours) is kept readable.
  return record.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

std::optional<FatalError> AppendToChangeLog(const std::filesystem::path& dir, const Platform& platform,
                                            const std::vector<Change>& changes, std::chrono::milliseconds lockWait) {
  if (changes.empty()) return std::nullopt;
  try {
    const std::string time = platform.now ? platform.now() : LocalIsoTime();
    const RunUser user = platform.user ? platform.user() : CurrentUser();
    // Held until the last record is on the disk and the last rotation done.
    const ScopedFd lock = LockChangeLog(dir, lockWait);
    LogAppender log(dir);
    std::string lines;
    for (const Change& c : changes) {
      std::string line = RecordLine(c, time, user);
      // Rotation comes before the write that would pass the limit: a log
      // grows past it only by a record that is larger on its own.
      if (log.Size() + lines.size() + line.size() > MaxLogSize && log.Size() + lines.size() > 0) {
        log.Add(lines);
        lines.clear();
        log.Rotate();
      }
      lines += line;
    }
    log.Add(lines);
    return std::nullopt;
  } catch (const FatalError& e) {
    return e;
  }
}

std::string LogProblemLine(const FatalError& e) {
  return std::string("The change log ") + ChangeLogName + " was not written (Error " + std::to_string(e.number) +
         "); the changes are saved.";
}

void ChangeLog::BeforeMerge(const Program& p, const std::string& name) {
  const auto known = p.knownFiles.find(name);
  Read& read = read_[name];
  read.base = known == p.knownFiles.end() ? KnownFile{} : known->second;
  read.edited = name == PlayerFileName ? StateOfRoster(p.roster) : FileState{true, 0, ValuesInMemory(p, name), nullptr};
}

void ChangeLog::Save(Program& p, const std::string& name, void (*write)(Program&)) {
  // The merge left what it merged with as the known version: what the
  // write replaces.
  const KnownFile disk = p.knownFiles[name];
  write(p);
  const KnownFile& written = p.knownFiles[name];
  const auto same = [](const KnownFile& a, const KnownFile& b) { return a.exists == b.exists && a.bytes == b.bytes; };
  const auto read = read_.find(name);
  // Nothing was taken from a disk that held what the run had read.
  const bool merged = read != read_.end() && !same(read->second.base, disk);
  if (same(disk, written) && !merged) return;
  const FileState before = StateOfKnown(name, disk), after = StateOfKnown(name, written);
  Note(ChangesBetween(action_, name, before, after));
  if (merged) Note(TakenFromDisk(name, StateOfKnown(name, read->second.base), read->second.edited, before, after));
}

void ChangeLog::Note(std::vector<Change> changes) {
  changes_.insert(changes_.end(), std::make_move_iterator(changes.begin()), std::make_move_iterator(changes.end()));
}

void ChangeLog::NotePurge(std::uintmax_t before, std::uintmax_t after, long lines) {
  const auto bytes = [](std::uintmax_t size) { return std::to_string(size) + (size == 1 ? " byte" : " bytes"); };
  const std::string taken = std::to_string(lines) + (lines == 1 ? " line" : " lines") + " taken out";
  changes_.push_back(
      {action_, MessagesFileName, "", "", "changed", "contents (" + taken + ")", bytes(before), bytes(after)});
}

std::optional<std::string> ChangeLog::Write(const std::filesystem::path& dir, const Platform& platform) const {
  const std::optional<FatalError> failed = AppendToChangeLog(dir, platform, changes_);
  return failed ? std::optional<std::string>(LogProblemLine(*failed)) : std::nullopt;
}

}  // namespace velk
