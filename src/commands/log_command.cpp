// log: the change log shown, oldest record first, as text lines or JSON.
// Anyone who can write the game directory can write into the log, so every
// text of it is escaped for the terminal.
#include <nlohmann/json.hpp>

#include <cctype>
#include <ostream>
#include <regex>

#include "base/fatal_error.h"
#include "changelog/change_log.h"
#include "commands/commands.h"
#include "console/terminal_text.h"
#include "recordfile/file_system.h"
#include "recordfile/record_reader.h"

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
std::string SinceKey(std::string since) {
  if (since.size() > 10) since[10] = 'T';
  return since;
}

bool Wanted(const Json& record, const LogFilter& filter) {
  // The records' times are local, so the comparison is of their text.
  if (!filter.since.empty() && Text(record, "time").substr(0, 19) < SinceKey(filter.since)) return false;
  if (filter.player.empty()) return true;
  const std::string player = Lower(filter.player);
  return Lower(Text(record, "who")) == player || Lower(Text(record, "alias")) == player;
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

// The records of one log file, oldest first; the count of lines that are
// not records goes to `bad`.
void ReadLog(const std::filesystem::path& dir, const std::string& name, std::vector<Json>& records, size_t& bad) {
  if (!EntryExists(dir, name)) return;
  const std::string bytes = ReadFileBytes(dir, name);
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    Json record = Json::parse(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                              bytes.begin() + static_cast<std::ptrdiff_t>(end), nullptr, false);
    if (record.is_object()) {
      records.push_back(std::move(record));
    } else if (end > start) {
      ++bad;
    }
    start = end + 1;
  }
}

}  // namespace

bool IsLogDate(const std::string& text) {
  static const std::regex form(R"(\d{4}-\d{2}-\d{2}([T ]\d{2}(:\d{2}(:\d{2})?)?)?)");
  return std::regex_match(text, form);
}

int LogCommand(const std::filesystem::path& dir, const LogFilter& filter, LogFormat format, std::ostream& out,
               std::ostream& err) {
  std::vector<Json> records;
  size_t bad = 0;
  try {
    for (int n = KeptOldLogs; n >= 1; --n) ReadLog(dir, OldLogName(n), records, bad);
    ReadLog(dir, ChangeLogName, records, bad);
  } catch (const FatalError& e) {
    err << EscapedForTerminal(FatalErrorText(e)) << '\n';
    return 1;
  }
  Json shown = Json::array();
  for (Json& record : records) {
    if (!Wanted(record, filter)) continue;
    if (format == LogFormat::Text) out << EscapedForTerminal(TextLine(record)) << '\n';
    if (format == LogFormat::Json) shown.push_back(std::move(record));
  }
  // ASCII only: no byte of the log reaches the terminal unescaped.
  if (format == LogFormat::Json) out << shown.dump(2, ' ', true, Json::error_handler_t::replace) << '\n';
  if (bad > 0) {
    err << "velkedit log: " << bad << (bad == 1 ? " line" : " lines") << " of the log " << (bad == 1 ? "is" : "are")
        << " not a record and left out\n";
    return 1;
  }
  return 0;
}

}  // namespace velk
