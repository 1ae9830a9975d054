// log: the change log shown, oldest record first, as text lines or JSON.
// Anyone who can write the game directory can write into the log, so every
// text of it is escaped for the terminal.
#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <functional>
#include <ostream>
#include <regex>
#include <set>
#include <string_view>

#include "backup/scoped_fd.h"
#include "base/data_file_names.h"
#include "base/fatal_error.h"
#include "changelog/change_log.h"
#include "commands/commands.h"
#include "console/terminal_text.h"
#include "program/player_fields.h"
#include "recordfile/data_file.h"
#include "recordfile/file_detail.h"
#include "recordfile/file_system.h"
#include "recordfile/record_reader.h"
#include "recordfile/size_limit.h"
#include "recordfile/syscalls.h"

namespace velk {

namespace {

using Json = nlohmann::ordered_json;

std::string Lower(std::string text) {
  for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return text;
}

std::string Text(const Json& record, const char* key) {
  const auto found = record.find(key);
  return found != record.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// "2026-12-22 10:00" is taken as "2026-12-22T10:00", the form of the records.
std::string TimeKey(std::string time) {
  if (time.size() > 10) time[10] = 'T';
  return time;
}

// The records' times are local, so the comparison is of their text, as far
// as the bound goes: --until 2026-12-22 takes in the whole day. The bounds
// are in the records' form already (TimeKey).
bool InTime(const Json& record, const LogFilter& filter) {
  const std::string time = Text(record, "time").substr(0, 19);
  const std::string &since = filter.since, &until = filter.until;
  if (!since.empty() && time.substr(0, since.size()) < since) return false;
  return until.empty() || time.substr(0, until.size()) <= until;
}

bool Renames(const Json& record) {
  static const std::string alias = TextField(Alias).label, realName = TextField(RealName).label;
  const std::string field = Text(record, "field");
  return (field == alias || field == realName) && Text(record, "change") == "changed" &&
         Text(record, "file") == PlayerFileName;
}

// The names, in lower case, that one player has had.
using Names = std::set<std::string>;

bool Named(const Json& record, const Names& names) {
  if (names.count(Lower(Text(record, "who"))) != 0 || names.count(Lower(Text(record, "alias"))) != 0) return true;
  return Renames(record) &&
         (names.count(Lower(Text(record, "old"))) != 0 || names.count(Lower(Text(record, "new"))) != 0);
}

bool Wanted(const Json& record, const LogFilter& filter, const Names& names) {
  return InTime(record, filter) && (filter.player.empty() || Named(record, names));
}

std::string UserText(const Json& record) {
  std::string user = Text(record, "user");
  const auto uid = record.find("uid");
  std::string id = uid != record.end() && uid->is_number_integer() ? std::to_string(uid->get<long>()) : "?";
  const std::string sudo = Text(record, "sudoUser");
  return user + "(" + id + (sudo.empty() ? "" : ", sudo " + sudo) + ")";
}

std::string WhatText(const Json& record) {
  const std::string kind = Text(record, "change");
  const std::string oldValue = Text(record, "old"), newValue = Text(record, "new");
  if (kind == "changed") return Text(record, "field") + ": " + oldValue + " -> " + newValue;
  const std::string size = kind == "added" ? newValue : oldValue;
  return size.empty() ? kind : kind + " (" + size + ")";
}

std::string TextLine(const Json& record) {
  std::string line = Text(record, "time") + "  " + UserText(record) + "  " + Text(record, "action") + "  " +
                     Text(record, "file") + "  ";
  const std::string who = Text(record, "who"), alias = Text(record, "alias");
  if (!who.empty()) line += who + (alias.empty() ? "" : " (" + alias + ")") + "  ";
  return line + WhatText(record);
}

// A line longer than this is no record the editor wrote: it is passed over
// unread, so no line makes the reader hold more.
constexpr size_t MaxRecordLine = 1024 * 1024;
// A log is rotated near 1 MiB; older versions let one import take it past
// that. A log far larger is refused before it is read.
constexpr off_t LogFileLimit = 64 * MiB;

// What the reading of the logs found beside the records.
struct LogCounts {
  size_t bad = 0;       // lines that are no record
  size_t cutShort = 0;  // records cut short by a write that did not finish
};

// True when `line` is the start of a record whose end is missing: a write
// cut short (a power cut mid-append).
bool CutShort(std::string_view line) {
  if (line.empty() || line.front() != '{') return false;
  try {
    return Json::parse(line).is_discarded();
  } catch (const Json::parse_error& e) {
    return e.byte > line.size();
  }
}

// Calls `record` for each record of one log file, oldest first, reading it
// a block at a time.
void ReadLog(const std::filesystem::path& dir, const std::string& name, LogCounts& counts,
             const std::function<void(Json&)>& record) {
  if (!EntryExists(dir, name)) return;
  const std::filesystem::path path = ResolveName(dir, name);
  const ScopedFd fd(OpenForReading(path));
  struct stat st {};
  if (sys::Fstat(fd.get(), &st) != 0) detail::ThrowErrno(errno, "read", path);
  if (st.st_size > LogFileLimit) RefuseOversized(path, LogFileLimit);
  const auto take = [&](std::string_view line) {
    if (line.empty()) return;
    Json parsed = Json::parse(line, nullptr, false);
    if (parsed.is_object()) {
      record(parsed);
    } else if (CutShort(line)) {
      ++counts.cutShort;
    } else {
      ++counts.bad;
    }
  };
  std::string line;
  bool tooLong = false;
  std::vector<char> block(64 * 1024);
  for (;;) {
    const ssize_t n = sys::Read(fd.get(), block.data(), block.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) detail::ThrowErrno(errno, "read", path);
    if (n == 0) break;
    std::string_view rest(block.data(), static_cast<size_t>(n));
    for (size_t end; (end = rest.find('\n')) != std::string_view::npos; rest.remove_prefix(end + 1)) {
      if (tooLong) {
        ++counts.bad;
      } else {
        line.append(rest.substr(0, end));
        take(line);
      }
      line.clear();
      tooLong = false;
    }
    if (!tooLong && line.size() + rest.size() > MaxRecordLine) {
      tooLong = true;
      line.clear();
    }
    if (!tooLong) line.append(rest);
  }
  if (tooLong) ++counts.bad;
  // The last line may be one whose line feed a cut-short write never made.
  take(line);
}

// The names the player called `name` had, in the order of the logs: a
// rename to or from one of them adds the other.
Names NamesOf(const std::string& name, const std::function<void(const std::function<void(Json&)>&)>& everyRecord) {
  Names names{Lower(name)};
  std::vector<std::pair<std::string, std::string>> renames;
  everyRecord([&](Json& record) {
    if (Renames(record)) renames.emplace_back(Lower(Text(record, "old")), Lower(Text(record, "new")));
  });
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& [from, to] : renames) {
      if (names.count(from) != names.count(to)) {
        names.insert(from);
        names.insert(to);
        grew = true;
      }
    }
  }
  return names;
}

// `record` as an element of the array shown: each of its lines indented by
// two more blanks.
std::string ArrayElement(const Json& record) {
  std::string text = record.dump(2, ' ', true, Json::error_handler_t::replace);
  std::string out = "  ";
  for (char ch : text) {
    out += ch;
    if (ch == '\n') out += "  ";
  }
  return out;
}

}  // namespace

bool IsLogDate(const std::string& text) {
  static const std::regex form(R"((\d{4})-(\d{2})-(\d{2})([T ](\d{2})(:(\d{2})(:(\d{2}))?)?)?)");
  std::smatch m;
  if (!std::regex_match(text, m, form)) return false;
  const auto number = [&](int part) { return m[part].matched ? std::stoi(m[part].str()) : 0; };
  const int year = number(1), month = number(2), day = number(3);
  if (month < 1 || month > 12 || day < 1) return false;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  constexpr int Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (day > Days[month - 1] + (month == 2 && leap ? 1 : 0)) return false;
  return number(5) <= 23 && number(7) <= 59 && number(9) <= 59;
}

int LogCommand(const std::filesystem::path& dir, const LogFilter& given, LogFormat format, std::ostream& out,
               std::ostream& err) {
  // The bounds in the records' form once, not at every record.
  const LogFilter filter{TimeKey(given.since), given.player, TimeKey(given.until)};
  LogCounts counts;
  const auto everyRecord = [&](const std::function<void(Json&)>& record) {
    for (int n = KeptOldLogs; n >= 1; --n) ReadLog(dir, OldLogName(n), counts, record);
    ReadLog(dir, ChangeLogName, counts, record);
  };
  size_t shown = 0;
  try {
    const Names names = filter.player.empty() ? Names{} : NamesOf(filter.player, everyRecord);
    counts = {};
    everyRecord([&](Json& record) {
      if (!Wanted(record, filter, names)) return;
      // ASCII only: no byte of the log reaches the terminal unescaped.
      if (format == LogFormat::Text) out << EscapedForTerminal(TextLine(record)) << '\n';
      if (format == LogFormat::Json) out << (shown == 0 ? "[\n" : ",\n") << ArrayElement(record);
      ++shown;
    });
  } catch (const FatalError& e) {
    if (format == LogFormat::Json && shown > 0) out << "\n]\n";
    err << EscapedForTerminal(FatalErrorText(e)) << '\n';
    return 1;
  }
  if (format == LogFormat::Json) out << (shown == 0 ? "[]\n" : "\n]\n");
  if (counts.cutShort > 0) {
    err << "velkedit log: " << counts.cutShort << (counts.cutShort == 1 ? " record was" : " records were")
        << " cut short by a write that did not finish, and left out\n";
  }
  if (counts.bad > 0) {
    err << "velkedit log: " << counts.bad << (counts.bad == 1 ? " line" : " lines") << " of the log "
        << (counts.bad == 1 ? "is" : "are") << " not a record and left out\n";
    return 1;
  }
  return 0;
}

}  // namespace velk
