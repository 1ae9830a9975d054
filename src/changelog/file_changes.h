#pragma once
// One change log record per value that an action changed: the differences
// between two versions of a data file, and for a save that merged a file
// another program changed, the values where the other program's change won
// over the sysop's ("taken from disk").
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "changelog/file_values.h"

namespace velk {

struct Change {
  std::string action;  // "save", "import", "reset", "restore" or "taken from disk"
  std::string file;
  // Whom a record is about: a player's real name and alias (as they are
  // after the change; a deleted player's as they were), a monster; empty
  // for the file itself or its settings.
  std::string who;
  std::string alias;
  std::string kind;   // "changed", "added" or "deleted"
  std::string field;  // for "changed"
  std::string oldValue, newValue;
};

// A version of a data file.
struct FileState {
  bool exists = false;
  std::uintmax_t size = 0;
  std::optional<FileValues> values;            // where the file has named values and they read
  std::shared_ptr<const PlayerRoster> roster;  // player.dat, where it reads
  bool Named() const { return values || roster; }
};

// The version of `name` that `bytes` hold (none: no file).
FileState StateOfBytes(const std::string& name, const std::optional<std::string>& bytes);

// The version of `name` in `dir` now. Only a file with named values is read;
// of any other (the message file, say) only the size is taken. A file that
// cannot be read counts by its size alone.
FileState StateOnDisk(const std::filesystem::path& dir, const std::string& name);

// The version of player.dat the run holds in memory.
FileState StateOfRoster(const PlayerRoster& r);

// What changed from `before` to `after`: a value that differs, a player or
// monster added or deleted, the file made or deleted. Of a file without
// named values a change says its sizes. Players are matched by place and
// identity (roster/player_match.h), and only those that differ are looked
// at value by value.
std::vector<Change> ChangesBetween(const std::string& action, const std::string& name, const FileState& before,
                                   const FileState& after);

// The values the sysop changed (in `edited`, against `base`, as the run had
// read the file) that the save still wrote as `disk` had them after another
// program changed them too: old is the sysop's value, new the one written.
// The edited players are known by their rows in `base` (fileRow).
std::vector<Change> TakenFromDisk(const std::string& name, const FileState& base, const FileState& edited,
                                  const FileState& disk, const FileState& written);

}  // namespace velk
