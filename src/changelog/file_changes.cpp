#include "changelog/file_changes.h"

#include <system_error>

#include "base/data_file_names.h"
#include "base/fatal_error.h"
#include "program/player_fields.h"
#include "recordfile/file_system.h"
#include "recordfile/record_reader.h"
#include "roster/player_match.h"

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
      out.push_back({action, name, h.who, "", "added", "", "", ""});
      continue;
    }
    for (const auto& [field, value] : h.fields) {
      const std::string* old = FieldOf(was, field);
      if (old == nullptr || *old != value)
        out.push_back({action, name, h.who, "", "changed", field, old ? *old : "", value});
    }
  }
  for (const ValueHolder& h : before) {
    if (!h.key.empty() && Find(after, h.key) == nullptr)
      out.push_back({action, name, h.who, "", "deleted", "", "", ""});
  }
}

Change PlayerRecord(const std::string& action, const PlayerRoster& r, int row, const char* kind) {
  return {action, PlayerFileName, r.playerText[row][RealName], r.playerText[row][Alias], kind, "", "", ""};
}

// Each player matched is compared whole first: only one that differs is
// compared value by value.
void PlayerChanges(const std::string& action, const PlayerRoster& before, const PlayerRoster& after,
                   std::vector<Change>& out) {
  const std::vector<int> match = MatchPlayers(before, after);
  std::vector<bool> kept(static_cast<size_t>(before.playerCount) + 1, false);
  for (int a = 1; a <= after.playerCount; ++a) {
    const int b = match[static_cast<size_t>(a)];
    if (b == 0) {
      out.push_back(PlayerRecord(action, after, a, "added"));
      continue;
    }
    kept[static_cast<size_t>(b)] = true;
    if (SamePlayer(before, b, after, a)) continue;
    for (const PlayerValue& value : PlayerLogValues()) {
      std::string was = PlayerValueText(before, b, value), now = PlayerValueText(after, a, value);
      if (was == now) continue;
      Change c = PlayerRecord(action, after, a, "changed");
      c.field = PlayerValueLabel(value);
      c.oldValue = std::move(was);
      c.newValue = std::move(now);
      out.push_back(std::move(c));
    }
  }
  for (int b = 1; b <= before.playerCount; ++b)
    if (!kept[static_cast<size_t>(b)]) out.push_back(PlayerRecord(action, before, b, "deleted"));
}

// The row of `to` that row `row` of `from` became (0: none), by `match`,
// which gives the row of `from` for each row of `to`.
int RowInto(const std::vector<int>& match, int row) {
  for (size_t r = 1; r < match.size(); ++r)
    if (match[r] == row) return static_cast<int>(r);
  return 0;
}

void PlayersTakenFromDisk(const PlayerRoster& base, const PlayerRoster& edited, const PlayerRoster& disk,
                          const PlayerRoster& written, std::vector<Change>& out) {
  std::vector<int> diskOfBase, writtenOfDisk;
  for (int e = 1; e <= edited.playerCount; ++e) {
    const int b = edited.fileRow[static_cast<size_t>(e)];
    if (b < 1 || b > base.playerCount || SamePlayer(edited, e, base, b)) continue;
    // Matched only once a player the sysop edited is found.
    if (diskOfBase.empty()) {
      diskOfBase = MatchPlayers(base, disk);
      writtenOfDisk = MatchPlayers(disk, written);
    }
    const int d = RowInto(diskOfBase, b);
    const int w = d == 0 ? 0 : RowInto(writtenOfDisk, d);
    if (w == 0) continue;
    for (const PlayerValue& value : PlayerLogValues()) {
      const std::string was = PlayerValueText(base, b, value), mine = PlayerValueText(edited, e, value);
      const std::string theirs = PlayerValueText(disk, d, value), kept = PlayerValueText(written, w, value);
      if (mine != was && theirs != was && mine != theirs && kept == theirs) {
        Change c = PlayerRecord("taken from disk", written, w, "changed");
        c.field = PlayerValueLabel(value);
        c.oldValue = mine;
        c.newValue = kept;
        out.push_back(std::move(c));
      }
    }
  }
}

}  // namespace

FileState StateOfRoster(const PlayerRoster& r) {
  return {true, 0, std::nullopt, std::make_shared<const PlayerRoster>(r)};
}

FileState StateOfBytes(const std::string& name, const std::optional<std::string>& bytes) {
  if (!bytes) return {};
  FileState state{true, bytes->size(), ValuesOfBytes(name, *bytes), nullptr};
  if (IsPlayerFile(name)) {
    if (std::optional<PlayerRoster> r = RosterOfBytes(*bytes))
      state.roster = std::make_shared<PlayerRoster>(std::move(*r));
  }
  return state;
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
  return {true, error ? 0 : size, std::nullopt, nullptr};
}

std::vector<Change> ChangesBetween(const std::string& action, const std::string& name, const FileState& before,
                                   const FileState& after) {
  std::vector<Change> out;
  if (!before.exists && !after.exists) return out;
  if (!before.exists) out.push_back({action, name, "", "", "added", "", "", after.Named() ? "" : Bytes(after.size)});
  const bool named = (before.Named() || !before.exists) && (after.Named() || !after.exists);
  if (named && (before.roster || after.roster)) {
    const PlayerRoster none;
    PlayerChanges(action, before.roster ? *before.roster : none, after.roster ? *after.roster : none, out);
  } else if (named) {
    const FileValues none;
    HolderChanges(action, name, before.exists ? *before.values : none, after.exists ? *after.values : none, out);
  } else if (before.exists && after.exists) {
    out.push_back({action, name, "", "", "changed", "contents", Bytes(before.size), Bytes(after.size)});
  }
  if (!after.exists) out.push_back({action, name, "", "", "deleted", "", before.Named() ? "" : Bytes(before.size), ""});
  return out;
}

std::vector<Change> TakenFromDisk(const std::string& name, const FileState& base, const FileState& edited,
                                  const FileState& disk, const FileState& written) {
  std::vector<Change> out;
  if (base.roster && edited.roster && disk.roster && written.roster) {
    PlayersTakenFromDisk(*base.roster, *edited.roster, *disk.roster, *written.roster, out);
    return out;
  }
  if (!base.values || !edited.values || !disk.values || !written.values) return out;
  for (const ValueHolder& ours : *edited.values) {
    const ValueHolder* read = Find(*base.values, ours.key);
    const ValueHolder* there = Find(*disk.values, ours.key);
    const ValueHolder* saved = Find(*written.values, ours.key);
    for (const auto& [field, mine] : ours.fields) {
      const std::string *was = FieldOf(read, field), *theirs = FieldOf(there, field), *kept = FieldOf(saved, field);
      if (was == nullptr || theirs == nullptr || kept == nullptr) continue;
      if (mine != *was && *theirs != *was && mine != *theirs && *kept == *theirs)
        out.push_back({"taken from disk", name, saved->who, "", "changed", field, mine, *kept});
    }
  }
  return out;
}

}  // namespace velk
