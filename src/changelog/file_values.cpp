#include "changelog/file_values.h"

#include <cctype>

#include "base/data_file_names.h"
#include "base/fatal_error.h"
#include "recordfile/record_reader.h"
#include "roster/player_file.h"

namespace velk {

namespace {

std::string Lower(std::string name) {
  for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return name;
}

}  // namespace

std::optional<PlayerRoster> RosterOfBytes(const std::string& bytes) {
  try {
    RecordReader in(RecordReader::InMemory{}, bytes, PlayerFileName);
    PlayerRoster r;
    ReadRoster(in, r);
    return r;
  } catch (const FatalError&) {
    return std::nullopt;
  }
}

bool IsPlayerFile(const std::string& name) { return Lower(name) == PlayerFileName; }

bool HasNamedValues(const std::string& name) {
  const GameFile* file = GameFileNamed(name);
  return IsPlayerFile(name) || (file && file->Values);
}

std::optional<FileValues> ValuesOfBytes(const std::string& name, const std::string& bytes) {
  // A run folder keeps a file under the name it had on disk (PLAYER.DAT).
  const GameFile* file = GameFileNamed(name);
  if (!file || !file->Values) return std::nullopt;
  FileContents read;
  try {
    ParseAs(*file, Lower(name), bytes, read);
  } catch (const FatalError&) {
    return std::nullopt;
  }
  return file->Values(read.monsters, read.settings);
}

std::optional<FileValues> ValuesInMemory(const Program& p, const std::string& name) {
  const GameFile* file = GameFileNamed(name);
  if (!file || !file->Values) return std::nullopt;
  return file->Values(p.monsters, p.settings);
}

}  // namespace velk
