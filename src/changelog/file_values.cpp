#include "changelog/file_values.h"

#include <cctype>

#include "base/fatal_error.h"
#include "base/number_text.h"
#include "monsters/monster_file.h"
#include "recordfile/record_reader.h"
#include "roster/player_file.h"
#include "settings/setting_fields.h"
#include "settings/settings_files.h"

namespace velk {

namespace {

// The setting as the file writes it, without the sign position's blank.
std::string SettingText(float value) {
  std::string text = NumberText(value, SingleDigits);
  text.erase(text.find_last_not_of(' ') + 1);
  return text.front() == ' ' ? text.substr(1) : text;
}

FileValues MonsterValues(const MonsterTable& t) {
  FileValues values;
  for (int level = 1; level <= MonsterLevelCount; ++level) {
    const MonsterLevel& l = t.levels[level];
    const std::string place = "level " + std::to_string(level);
    values.push_back({place, "Level " + std::to_string(level), {{"Monsters", SettingText(l.count)}}});
    for (int m = 1; m <= ListedMonsters(l); ++m) {
      const Monster& monster = l.monsters[static_cast<size_t>(m)];
      ValueHolder h{place + " monster " + std::to_string(m),
                    "Monster " + std::to_string(m) + " of level " + std::to_string(level),
                    {}};
      h.fields.emplace_back("Name", monster.text[MonsterName]);
      for (int f = 2; f <= 3; ++f) h.fields.emplace_back("Text " + std::to_string(f), monster.text[f]);
      for (int f = 1; f <= 5; ++f) h.fields.emplace_back("Number " + std::to_string(f), SettingText(monster.number[f]));
      values.push_back(std::move(h));
    }
  }
  return values;
}

FileValues SettingValues(const Settings& s, SettingsFile file) {
  ValueHolder own;
  for (const SettingField* f : SettingsOf(file)) own.fields.emplace_back(f->Label, SettingText(s.*f->Value));
  return {own};
}

SettingsFile SettingsFileNamed(const std::string& name) {
  return name == "fights.dat" ? SettingsFile::Fights : SettingsFile::Locked;
}

std::string Lower(std::string name) {
  for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return name;
}

}  // namespace

std::optional<PlayerRoster> RosterOfBytes(const std::string& bytes) {
  try {
    RecordReader in(RecordReader::InMemory{}, bytes, "player.dat");
    PlayerRoster r;
    ReadRoster(in, r);
    return r;
  } catch (const FatalError&) {
    return std::nullopt;
  }
}

bool IsPlayerFile(const std::string& name) { return Lower(name) == "player.dat"; }

bool HasNamedValues(const std::string& name) {
  const std::string file = Lower(name);
  return file == "player.dat" || file == "monster.dat" || file == "fights.dat" || file == "locked.dat";
}

std::optional<FileValues> ValuesOfBytes(const std::string& fileName, const std::string& bytes) {
  // A run folder keeps a file under the name it had on disk (PLAYER.DAT).
  const std::string name = Lower(fileName);
  if (!HasNamedValues(name) || name == "player.dat") return std::nullopt;
  try {
    RecordReader in(RecordReader::InMemory{}, bytes, name);
    if (name == "monster.dat") {
      MonsterTable t;
      ReadMonsterFile(in, t);
      return MonsterValues(t);
    }
    Settings s;
    (name == "fights.dat" ? ReadFightsFile : ReadLockedFile)(in, s);
    return SettingValues(s, SettingsFileNamed(name));
  } catch (const FatalError&) {
    return std::nullopt;
  }
}

std::optional<FileValues> ValuesInMemory(const Program& p, const std::string& name) {
  if (name == "monster.dat") return MonsterValues(p.monsters);
  if (name == "fights.dat" || name == "locked.dat") return SettingValues(p.settings, SettingsFileNamed(name));
  return std::nullopt;
}

}  // namespace velk
