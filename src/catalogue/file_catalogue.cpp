#include "catalogue/file_catalogue.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "base/data_file_names.h"
#include "base/number_text.h"
#include "monsters/monster_file.h"
#include "program/known_files.h"
#include "program/steady_read.h"
#include "recordfile/file_system.h"
#include "roster/player_file.h"
#include "settings/fights_file.h"
#include "settings/locked_file.h"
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

FileValues MonsterValues(const MonsterTable& t, const Settings&) {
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

// A settings file's own values, as its rows of the settings table name them.
FileValues SettingValues(const Settings& s, SettingsFile file) {
  ValueHolder own;
  for (const SettingField* f : SettingsOf(file)) own.fields.emplace_back(f->Label, SettingText(s.*f->Value));
  return {own};
}

FileValues FightsValues(const MonsterTable&, const Settings& s) { return SettingValues(s, SettingsFile::Fights); }

FileValues LockedValues(const MonsterTable&, const Settings& s) { return SettingValues(s, SettingsFile::Locked); }

bool IsDate(const std::string& text) {
  if (text.size() != 10 || text[2] != '-' || text[5] != '-') return false;
  for (size_t i : {0, 1, 3, 4, 6, 7, 8, 9})
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

std::string NoDoubt(const FileContents&) { return ""; }

const std::array<GameFile, 6> Rows = {{
    {
        .Name = PlayerFileName,
        .Read = [](RecordReader& in, FileTables t) { ReadRoster(in, t.roster); },
        .TwoValuesFirstLine = false,
        .RestMatters = true,
        .WhenMissing = "the editor starts without players and creates it; is this the game directory?",
        .WhatIsMissing =
            [](const FileContents& c) {
              return "all " + std::to_string(c.roster.playerCount) + " players its count promises are read";
            },
        .Doubt = NoDoubt,
        .Start = CreateMissingAtStart,
        .StartStep = 3,
        .SaveStep = 2,
        .Due = [](const Program& p) { return p.flags.playersDirty; },
        .Write = SaveRoster,
        .Merge = MergeRosterFile,
        .LateMerge = MergeRosterLate,
        .Kind = "a player file",
        .Format = [](const Program& p, RecordWriter& out) { WriteRoster(p.roster, out); },
        .TakeIn =
            [](Program& p, RecordReader& in) {
              ReadRoster(in, p.roster);
              p.flags.playersDirty = true;
            },
        .Values = nullptr,
        .ExportedIn = ExportedData::Players,
    },
    {
        .Name = MonsterFileName,
        .Read = [](RecordReader& in, FileTables t) { ReadMonsterFile(in, t.monsters); },
        .TwoValuesFirstLine = false,
        .RestMatters = true,
        .WhenMissing = "the monster editor stops with Error 53 when it is opened",
        .WhatIsMissing = [](const FileContents&) { return std::string("all ten levels its counts promise are read"); },
        .Doubt = NoDoubt,
        .Start = nullptr,
        .StartStep = 0,
        .SaveStep = 3,
        .Due = [](const Program& p) { return p.flags.monstersDirty; },
        .Write = SaveMonsterFile,
        .Merge = MergeMonsterFile,
        .LateMerge = nullptr,
        .Kind = "a monster file",
        .Format = [](const Program& p, RecordWriter& out) { WriteMonsters(p.monsters, out); },
        .TakeIn =
            [](Program& p, RecordReader& in) {
              MonsterTable read;  // nothing of the table before stays
              ReadMonsterFile(in, read);
              p.monsters = std::move(read);
              p.flags.monstersDirty = true;
            },
        .Values = MonsterValues,
        .ExportedIn = ExportedData::Monsters,
    },
    {
        .Name = FightsFileName,
        .Read = [](RecordReader& in, FileTables t) { ReadFightsFile(in, t.settings); },
        .TwoValuesFirstLine = true,
        .RestMatters = true,
        .WhenMissing = nullptr,
        .WhatIsMissing = [](const FileContents&) { return std::string("its two numbers are read"); },
        .Doubt = NoDoubt,
        .Start = ReadKnownAtStart,
        .StartStep = 1,
        .SaveStep = 4,
        .Due = [](const Program& p) { return p.flags.fightsDirty; },
        .Write = WriteFightsFile,
        .Merge = MergeFightsFile,
        .LateMerge = nullptr,
        .Kind = "a fights file",
        .Format = [](const Program& p, RecordWriter& out) { FormatFightsFile(p.settings, out); },
        .TakeIn =
            [](Program& p, RecordReader& in) {
              ReadFightsFile(in, p.settings);
              p.flags.fightsDirty = true;
            },
        .Values = FightsValues,
        .ExportedIn = ExportedData::Settings,
    },
    {
        .Name = TimeFileName,
        .Read = [](RecordReader& in, FileTables t) { ReadTimeFile(in, t.settings); },
        .TwoValuesFirstLine = false,
        .RestMatters = false,
        .WhenMissing = nullptr,
        .WhatIsMissing = [](const FileContents&) { return std::string("its date is read"); },
        .Doubt =
            [](const FileContents& c) {
              const std::string& date = c.settings.maintenanceDate;
              if (IsDate(date)) return std::string();
              return "\"" + date + "\" is no date of the form MM-DD-YYYY; the player editor warns every time";
            },
        .Start = ReadSteadilyAtStart,
        .StartStep = 2,
        .SaveStep = 0,
        .Due = nullptr,
        .Write = nullptr,
        .Merge = nullptr,
        .LateMerge = nullptr,
        .Kind = nullptr,
        .Format = nullptr,
        .TakeIn = nullptr,
        .Values = nullptr,
        .ExportedIn = ExportedData::Settings,
    },
    {
        .Name = LockedFileName,
        .Read = [](RecordReader& in, FileTables t) { ReadLockedFile(in, t.settings); },
        .TwoValuesFirstLine = false,
        .RestMatters = true,
        .WhenMissing = nullptr,
        .WhatIsMissing = [](const FileContents&) { return std::string("its baud rate is read"); },
        .Doubt = NoDoubt,
        .Start = ReadKnownAtStart,
        .StartStep = 4,
        .SaveStep = 1,
        .Due = LockedFileDue,
        .Write = WriteLockedFile,
        .Merge = MergeLockedFile,
        .LateMerge = nullptr,
        .Kind = "a locked file",
        .Format = [](const Program& p, RecordWriter& out) { FormatLockedFile(p.settings, out); },
        .TakeIn = [](Program& p, RecordReader& in) { ReadLockedFile(in, p.settings); },
        .Values = LockedValues,
        .ExportedIn = ExportedData::Settings,
    },
    {
        .Name = CompPlayFileName,
        .Read = [](RecordReader& in, FileTables t) { ReadCompPlayFile(in, t.settings); },
        .TwoValuesFirstLine = false,
        .RestMatters = false,
        .WhenMissing = nullptr,
        .WhatIsMissing = [](const FileContents&) { return std::string("its three names are read"); },
        .Doubt = NoDoubt,
        .Start = ReadSteadilyAtStart,
        .StartStep = 5,
        .SaveStep = 0,
        .Due = nullptr,
        .Write = nullptr,
        .Merge = nullptr,
        .LateMerge = nullptr,
        .Kind = nullptr,
        .Format = nullptr,
        .TakeIn = nullptr,
        .Values = nullptr,
        .ExportedIn = ExportedData::Settings,
    },
}};

std::vector<const GameFile*> InOrder(int GameFile::*step) {
  std::vector<const GameFile*> rows;
  for (const GameFile& file : Rows)
    if (file.*step > 0) rows.push_back(&file);
  std::sort(rows.begin(), rows.end(), [&](const GameFile* a, const GameFile* b) { return a->*step < b->*step; });
  return rows;
}

}  // namespace

FileTables TablesOf(Program& p) { return {p.roster, p.monsters, p.settings}; }

std::span<const GameFile> GameFiles() { return Rows; }

const GameFile* GameFileNamed(std::string_view name) {
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const GameFile& file : Rows)
    if (lower == file.Name) return &file;
  return nullptr;
}

std::vector<const GameFile*> SavedFiles() { return InOrder(&GameFile::SaveStep); }
std::vector<const GameFile*> StartFiles() { return InOrder(&GameFile::StartStep); }

void LoadSettings(Program& p) {
  SetDefaultSettings(p.settings);
  for (const GameFile* file : StartFiles()) file->Start(p, *file);
}

void ReadKnownAtStart(Program& p, const GameFile& file) {
  if (EntryExists(p.gameDir, file.Name))
    ReadKnownFile(p, file.Name, [&](RecordReader& in) { file.Read(in, TablesOf(p)); });
}

void ReadSteadilyAtStart(Program& p, const GameFile& file) {
  if (!EntryExists(p.gameDir, file.Name)) return;
  ReadSteady([&] { return ReadFileBytes(p.gameDir, file.Name); },
             [&](const std::string& bytes) { file.Read(*ReaderOver(p, file.Name, bytes), TablesOf(p)); },
             p.platform.patience);
}

void CreateMissingAtStart(Program& p, const GameFile& file) {
  if (!FileExists(p.gameDir, file.Name)) CreateEmptyPlayerFile(p);
}

void ParseAs(const GameFile& file, const std::filesystem::path& path, const std::string& bytes, FileContents& into) {
  RecordReader in(RecordReader::InMemory{}, bytes, path);
  file.Read(in, into.Tables());
}

}  // namespace velk
