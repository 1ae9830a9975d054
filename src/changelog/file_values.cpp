#include "changelog/file_values.h"

#include <cctype>
#include <map>

#include "base/fatal_error.h"
#include "base/number_text.h"
#include "monsters/monster_file.h"
#include "recordfile/record_reader.h"
#include "roster/player_file.h"
#include "roster/roster_merge.h"
#include "settings/settings_files.h"

namespace velk {

namespace {

// The setting as the file writes it, without the sign position's blank.
std::string SettingText(float value) {
  std::string text = NumberText(value, SingleDigits);
  text.erase(text.find_last_not_of(' ') + 1);
  return text.front() == ' ' ? text.substr(1) : text;
}

FileValues RosterValues(const PlayerRoster& r) {
  FileValues values;
  std::map<std::string, int> seen;
  for (int player = 1; player <= r.playerCount; ++player) {
    const auto& text = r.playerText[player];
    const auto& stats = r.playerStats[player];
    ValueHolder h;
    const int same = ++seen[text[RealName]];
    h.key = same == 1 ? text[RealName] : text[RealName] + "#" + std::to_string(same);
    h.who = text[RealName];
    h.alias = text[Alias];
    // The real name is the key: a new one makes another player.
    for (int f = RealName + 1; f <= PlayerTextFields; ++f) h.fields.emplace_back(PlayerTextFieldName(f), text[f]);
    for (int f = 1; f <= PlayerStatFields; ++f) {
      if (f != StatusFlags) {
        h.fields.emplace_back(PlayerStatFieldName(f), std::to_string(stats[f]));
        continue;
      }
      for (int i = 0; i < 32; ++i) {
        const int32_t bit = static_cast<int32_t>(1u << i);
        h.fields.emplace_back(StatusBitName(bit), (stats[f] & bit) != 0 ? "Yes" : "No");
      }
    }
    values.push_back(std::move(h));
  }
  return values;
}

FileValues MonsterValues(const MonsterTable& t) {
  FileValues values;
  for (int level = 1; level <= MonsterLevelCount; ++level) {
    const MonsterLevel& l = t.levels[level];
    const std::string place = "level " + std::to_string(level);
    values.push_back({place, "Level " + std::to_string(level), "", {{"Monsters", SettingText(l.count)}}});
    for (int m = 1; m <= ListedMonsters(l); ++m) {
      const Monster& monster = l.monsters[static_cast<size_t>(m)];
      ValueHolder h{place + " monster " + std::to_string(m),
                    "Monster " + std::to_string(m) + " of level " + std::to_string(level),
                    "",
                    {}};
      h.fields.emplace_back("Name", monster.text[MonsterName]);
      for (int f = 2; f <= 3; ++f) h.fields.emplace_back("Text " + std::to_string(f), monster.text[f]);
      for (int f = 1; f <= 5; ++f) h.fields.emplace_back("Number " + std::to_string(f), SettingText(monster.number[f]));
      values.push_back(std::move(h));
    }
  }
  return values;
}

FileValues FightsValues(const Settings& s) {
  return {{"",
           "",
           "",
           {{"Forest fights per day", SettingText(s.forestFightsPerDay)},
            {"Player fights per day", SettingText(s.playerFightsPerDay)}}}};
}

FileValues LockedValues(const Settings& s) {
  return {{"", "", "", {{"Locked Baud", SettingText(s.lockedBaud)}, {"Fossil Enabled", SettingText(s.fossilEnabled)}}}};
}

std::string Lower(std::string name) {
  for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return name;
}

}  // namespace

bool HasNamedValues(const std::string& name) {
  const std::string file = Lower(name);
  return file == "player.dat" || file == "monster.dat" || file == "fights.dat" || file == "locked.dat";
}

std::optional<FileValues> ValuesOfBytes(const std::string& fileName, const std::string& bytes) {
  if (!HasNamedValues(fileName)) return std::nullopt;
  // A run folder keeps a file under the name it had on disk (PLAYER.DAT).
  const std::string name = Lower(fileName);
  try {
    RecordReader in(RecordReader::InMemory{}, bytes, name);
    if (name == "player.dat") {
      PlayerRoster r;
      ReadRoster(in, r);
      return RosterValues(r);
    }
    if (name == "monster.dat") {
      MonsterTable t;
      ReadMonsterFile(in, t);
      return MonsterValues(t);
    }
    Settings s;
    (name == "fights.dat" ? ReadFightsFile : ReadLockedFile)(in, s);
    return name == "fights.dat" ? FightsValues(s) : LockedValues(s);
  } catch (const FatalError&) {
    return std::nullopt;
  }
}

std::optional<FileValues> ValuesInMemory(const Program& p, const std::string& name) {
  if (name == "player.dat") return RosterValues(p.roster);
  if (name == "monster.dat") return MonsterValues(p.monsters);
  if (name == "fights.dat") return FightsValues(p.settings);
  if (name == "locked.dat") return LockedValues(p.settings);
  return std::nullopt;
}

}  // namespace velk
