#include "changelog/file_changes.h"

#include <system_error>

#include "base/fatal_error.h"
#include "recordfile/file_system.h"
#include "recordfile/record_reader.h"

namespace velk {

namespace {

const ValueHolder* Find(const FileValues& values, const std::string& key) {
  for (const ValueHolder& h : values)
    if (h.key == key) return &h;
  return nullptr;
}

const std::string* FieldOf(const ValueHolder* h, const std::string& field) {
  if (h == nullptr) return nullptr;
  for (const auto& [name, value] : h->fields)
    if (name == field) return &value;
  return nullptr;
}

std::string Bytes(std::uintmax_t size) { return std::to_string(size) + (size == 1 ? " byte" : " bytes"); }

// Players and monsters come and go whole; the file's own settings are
// compared field by field, from nothing when the file is new.
void HolderChanges(const std::string& action, const std::string& name, const FileValues& before,
                   const FileValues& after, std::vector<Change>& out) {
  for (const ValueHolder& h : after) {
    const ValueHolder* was = Find(before, h.key);
    if (was == nullptr && !h.key.empty()) {
      out.push_back({action, name, h.who, h.alias, "added", "", "", ""});
      continue;
    }
    for (const auto& [field, value] : h.fields) {
      const std::string* old = FieldOf(was, field);
      if (old == nullptr || *old != value)
        out.push_back({action, name, h.who, h.alias, "changed", field, old ? *old : "", value});
    }
  }
  for (const ValueHolder& h : before) {
    if (!h.key.empty() && Find(after, h.key) == nullptr)
      out.push_back({action, name, h.who, h.alias, "deleted", "", "", ""});
  }
}

}  // namespace

FileState StateOfBytes(const std::string& name, const std::optional<std::string>& bytes) {
  if (!bytes) return {};
  return {true, bytes->size(), ValuesOfBytes(name, *bytes)};
}

FileState StateOnDisk(const std::filesystem::path& dir, const std::string& name) {
  if (!FileExists(dir, name)) return {};
  if (HasNamedValues(name)) {
    try {
      return StateOfBytes(name, ReadFileBytes(dir, name));
    } catch (const FatalError&) {
      // Counted by its size below.
    }
  }
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(ResolveName(dir, name), error);
  return {true, error ? 0 : size, std::nullopt};
}

std::vector<Change> ChangesBetween(const std::string& action, const std::string& name, const FileState& before,
                                   const FileState& after) {
  std::vector<Change> out;
  if (!before.exists && !after.exists) return out;
  if (!before.exists) out.push_back({action, name, "", "", "added", "", "", after.values ? "" : Bytes(after.size)});
  const bool named = (before.values || !before.exists) && (after.values || !after.exists);
  if (named) {
    const FileValues none;
    HolderChanges(action, name, before.exists ? *before.values : none, after.exists ? *after.values : none, out);
  } else if (before.exists && after.exists) {
    out.push_back({action, name, "", "", "changed", "contents", Bytes(before.size), Bytes(after.size)});
  }
  if (!after.exists) out.push_back({action, name, "", "", "deleted", "", before.values ? "" : Bytes(before.size), ""});
  return out;
}

std::vector<Change> TakenFromDisk(const std::string& name, const FileState& base, const FileValues& edited,
                                  const FileState& disk, const FileState& written) {
  std::vector<Change> out;
  if (!base.values || !disk.values || !written.values) return out;
  for (const ValueHolder& ours : edited) {
    const ValueHolder* read = Find(*base.values, ours.key);
    const ValueHolder* there = Find(*disk.values, ours.key);
    const ValueHolder* saved = Find(*written.values, ours.key);
    for (const auto& [field, mine] : ours.fields) {
      const std::string *was = FieldOf(read, field), *theirs = FieldOf(there, field), *kept = FieldOf(saved, field);
      if (was == nullptr || theirs == nullptr || kept == nullptr) continue;
      if (mine != *was && *theirs != *was && mine != *theirs && *kept == *theirs)
        out.push_back({"taken from disk", name, saved->who, saved->alias, "changed", field, mine, *kept});
    }
  }
  return out;
}

}  // namespace velk
