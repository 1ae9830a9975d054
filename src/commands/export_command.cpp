// export: the players, the monsters or the settings on standard output, read
// with the editor's own readers. Numbers stand as the files hold them. Also
// the players' score bulletin.
#include <nlohmann/json.hpp>

#include <cmath>
#include <memory>
#include <ostream>

#include "base/data_file_names.h"
#include "base/number_text.h"
#include "commands/commands.h"
#include "commands/csv.h"
#include "commands/player_csv.h"
#include "commands/player_json.h"
#include "console/cp437.h"
#include "monsters/monster_file.h"
#include "recordfile/file_system.h"
#include "roster/player_file.h"
#include "settings/setting_fields.h"
#include "settings/settings_files.h"

namespace velk {

namespace {

using Json = nlohmann::ordered_json;

// A single-precision value as its file line says it: 7 significant digits,
// a whole number without a point.
Json FileNumber(float value) {
  const double shown = TextToNumber(NumberText(value, SingleDigits));
  if (shown == std::floor(shown) && std::fabs(shown) < 0x1p53) return static_cast<int64_t>(shown);
  return shown;
}

std::string CsvNumber(float value) { return FileNumber(value).dump(); }
std::string CsvText(const std::string& bytes) { return CsvQuoted(Cp437TextToUtf8(bytes)); }
Json JsonText(const std::string& bytes) { return Cp437TextToUtf8(bytes); }

// The eight fields of a monster in file order, under their names.
constexpr const char* MonsterColumns[] = {"MonsterName", "Number1", "Text2",   "Number2",
                                          "Number3",     "Text3",   "Number4", "Number5"};

template <class Value>
std::vector<Value> MonsterFields(const Monster& m, Value (*text)(const std::string&), Value (*number)(float)) {
  return {text(m.text[1]),     number(m.number[1]), text(m.text[2]),     number(m.number[2]),
          number(m.number[3]), text(m.text[3]),     number(m.number[4]), number(m.number[5])};
}

std::string MonstersToJson(const MonsterTable& t) {
  Json levels = Json::array();
  for (int level = 1; level <= MonsterLevelCount; ++level) {
    const MonsterLevel& l = t.levels[level];
    Json monsters = Json::array();
    for (int m = 1; m <= ListedMonsters(l); ++m) {
      const std::vector<Json> fields = MonsterFields(l.monsters[static_cast<size_t>(m)], JsonText, FileNumber);
      Json object = Json::object();
      for (size_t i = 0; i < fields.size(); ++i) object[MonsterColumns[i]] = fields[i];
      monsters.push_back(std::move(object));
    }
    levels.push_back(Json{{"Level", level}, {"Count", FileNumber(l.count)}, {"Monsters", std::move(monsters)}});
  }
  return levels.dump(2) + "\n";
}

std::string MonstersToCsv(const MonsterTable& t) {
  std::vector<std::string> header = {"Level", "Monster"};
  header.insert(header.end(), std::begin(MonsterColumns), std::end(MonsterColumns));
  std::string csv = CsvRecord(header);
  for (int level = 1; level <= MonsterLevelCount; ++level) {
    const MonsterLevel& l = t.levels[level];
    for (int m = 1; m <= ListedMonsters(l); ++m) {
      std::vector<std::string> fields = {std::to_string(level), std::to_string(m)};
      std::vector<std::string> rest = MonsterFields(l.monsters[static_cast<size_t>(m)], CsvText, CsvNumber);
      fields.insert(fields.end(), rest.begin(), rest.end());
      csv += CsvRecord(fields);
    }
  }
  return csv;
}

std::string SettingsToJson(const Settings& s) {
  Json settings = Json::object();
  for (const SettingField* f : SettingFields) settings[f->Name] = FileNumber(s.*f->Value);
  settings["maintenanceDate"] = Cp437TextToUtf8(s.maintenanceDate);
  settings["compPlayNames"] = Json::array();
  for (int i = 1; i <= 3; ++i) settings["compPlayNames"].push_back(Cp437TextToUtf8(s.compPlayNames[i]));
  return settings.dump(2) + "\n";
}

std::string SettingsToCsv(const Settings& s) {
  std::vector<std::string> header, values;
  for (const SettingField* f : SettingFields) {
    header.emplace_back(f->Name);
    values.push_back(CsvNumber(s.*f->Value));
  }
  header.emplace_back("maintenanceDate");
  values.push_back(CsvText(s.maintenanceDate));
  for (int i = 1; i <= 3; ++i) {
    header.push_back("compPlayName" + std::to_string(i));
    values.push_back(CsvText(s.compPlayNames[i]));
  }
  return CsvRecord(header) + CsvRecord(values);
}

// The files the export `what` carries, in the catalogue's order, over the
// default settings: one that check calls a problem when missing (player.dat,
// monster.dat) stops the export then, as the editor stops (Error 53).
std::unique_ptr<FileContents> ReadExported(const std::filesystem::path& dir, ExportedData what) {
  auto read = std::make_unique<FileContents>();
  SetDefaultSettings(read->settings);
  for (const GameFile& file : GameFiles()) {
    if (file.ExportedIn != what || (!file.WhenMissing && !EntryExists(dir, file.Name))) continue;
    RecordReader in(dir, file.Name);
    file.Read(in, read->Tables());
  }
  return read;
}

}  // namespace

int ExportCommand(const std::filesystem::path& dir, ExportedData what, DataFormat format, std::ostream& out) {
  const bool json = format == DataFormat::Json;
  const std::unique_ptr<FileContents> contents = ReadExported(dir, what);
  const FileContents& read = *contents;
  switch (what) {
    case ExportedData::Players:
      if (json) {
        WritePlayersJson(read.roster, out);
      } else {
        out << PlayersToCsv(read.roster);
      }
      break;
    case ExportedData::Monsters:
      out << (json ? MonstersToJson(read.monsters) : MonstersToCsv(read.monsters));
      break;
    case ExportedData::Settings:
      out << (json ? SettingsToJson(read.settings) : SettingsToCsv(read.settings));
      break;
  }
  out.flush();
  return out ? 0 : 1;
}

int BulletinCommand(const std::filesystem::path& dir, BulletinStyle style, int top, const BulletinField& by,
                    std::ostream& out) {
  PlayerRoster r;
  RecordReader in(dir, PlayerFileName);
  ReadRoster(in, r);
  Settings s;
  ReadSettingsFileIfThere(dir, CompPlayFileName, ReadCompPlayFile, s);
  out << PlayerBulletin(r, s, style, top, by);
  out.flush();
  return out ? 0 : 1;
}

}  // namespace velk
