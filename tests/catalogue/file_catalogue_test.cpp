#include "catalogue/file_catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>

#include "../monsters/monster_fixture.h"
#include "base/data_file_names.h"
#include "base/fatal_error.h"
#include "commands/commands.h"
#include "program/game_files.h"
#include "recordfile/record_writer.h"
#include "recordfile/size_limit.h"
#include "support/test_support.h"

namespace velk::test {
namespace {

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char ch) { return std::toupper(ch); });
  return text;
}

std::string PlayerLines(const std::string& name, int first) {
  std::string lines = name + "\r\n" + name + "\r\nStick\r\nRags\r\n";
  for (int f = 1; f <= PlayerStatFields; ++f) lines += " " + std::to_string(first + f) + " \r\n";
  return lines;
}

// Each file the editor reads, in the game's form: a row without one here
// fails the tests below.
const std::map<std::string, std::string> GameForm = {
    {"player.dat", " 2 \r\n" + PlayerLines("Ann", 0) + PlayerLines("Bob", 40)},
    {"monster.dat", NormalMonsterFile({2, 1, 0, 0, 0, 0, 0, 0, 0, 3})},
    {"fights.dat", " 20            3 \r\n"},
    {"time.dat", "12-22-2026\r\n"},
    {"locked.dat", " 19200 \r\n 1 \r\n"},
    {"compplay.dat", CrLf({"Bog", "Hag", "Crook"})},
};

const std::string& GameFormOf(const GameFile& file) {
  const auto found = GameForm.find(file.Name);
  if (found == GameForm.end()) throw std::runtime_error(std::string("no file in the game's form for ") + file.Name);
  return found->second;
}

std::vector<std::string> Flat(const FileValues& values) {
  std::vector<std::string> flat;
  for (const ValueHolder& h : values)
    for (const auto& [field, value] : h.fields) flat.push_back(h.key + "/" + field + "=" + value);
  return flat;
}

// Every row is a data file the reset and the holder scan know, held to a
// size limit, and found by its name in any letter case.
TEST(FileCatalogue, EveryRowIsADataFileWithItsLimit) {
  const std::span<const char* const> all = GameDataFiles();
  for (const GameFile& file : GameFiles()) {
    SCOPED_TRACE(file.Name);
    EXPECT_NE(std::find_if(all.begin(), all.end(), [&](const char* n) { return std::string(n) == file.Name; }),
              all.end());
    EXPECT_GT(SizeLimitOf(Upper(file.Name)).value_or(0), 0);
    EXPECT_EQ(GameFileNamed(Upper(file.Name)), &file);
    if (file.SaveStep > 0) {
      EXPECT_TRUE(file.Due && file.Write && file.Merge && file.Kind && file.Format && file.TakeIn);
    }
  }
  EXPECT_EQ(GameFileNamed(MessagesFileName), nullptr);  // streamed, purged: no row
  EXPECT_FALSE(SizeLimitOf(MessagesFileName).has_value());
}

std::string Formatted(const GameFile& file, const Program& p) {
  std::string bytes;
  RecordWriter out(RecordWriter::InMemory{}, &bytes);
  file.Format(p, out);
  return bytes;
}

// Each file the save writes comes out as the game writes it, byte for
// byte, from what its own reader read, whether written or formatted for
// the unsaved changes, and so does what those take in again; the change
// log's values of those bytes are the values in memory.
TEST(FileCatalogue, EachSavedFileReadsBackAsWritten) {
  for (const GameFile* file : SavedFiles()) {
    SCOPED_TRACE(file->Name);
    Harness h;
    const std::string& bytes = GameFormOf(*file);
    RecordReader in(RecordReader::InMemory{}, bytes, h.File(file->Name));
    file->Read(in, TablesOf(h.program));
    file->Write(h.program);
    EXPECT_EQ(ReadBytes(h.File(file->Name)), bytes);
    EXPECT_EQ(Formatted(*file, h.program), bytes);
    Harness again;
    RecordReader unsaved(RecordReader::InMemory{}, bytes, again.File(file->Name));
    file->TakeIn(again.program, unsaved);
    EXPECT_EQ(Formatted(*file, again.program), bytes);
    if (file->Values) {
      FileContents read;
      ParseAs(*file, h.File(file->Name), bytes, read);
      EXPECT_EQ(Flat(file->Values(read.monsters, read.settings)),
                Flat(file->Values(h.program.monsters, h.program.settings)));
      EXPECT_FALSE(Flat(file->Values(read.monsters, read.settings)).empty());
    }
  }
}

// check reads every row with its own reader: every file in the game's form
// passes, and each one cut short is told, under its own name.
TEST(FileCatalogue, CheckReadsEveryRow) {
  TempDir dir;
  for (const GameFile& file : GameFiles()) WriteBytes(dir.path() / file.Name, GameFormOf(file));
  std::ostringstream out;
  EXPECT_EQ(CheckCommand(dir.path(), out), 0) << out.str();
  for (const GameFile& file : GameFiles()) {
    SCOPED_TRACE(file.Name);
    WriteBytes(dir.path() / file.Name, "");
    out.str("");
    EXPECT_EQ(CheckCommand(dir.path(), out), 1);
    EXPECT_EQ(out.str().rfind(std::string(file.Name) + ":", 0), 0u) << out.str();
    EXPECT_NE(out.str().find(file.WhatIsMissing(FileContents{})), std::string::npos) << out.str();
    WriteBytes(dir.path() / file.Name, GameFormOf(file));
  }
}

// What `what`'s export writes of `dir`, or the error that stops it.
std::string Exported(const fs::path& dir, ExportedData what) {
  std::ostringstream out;
  try {
    ExportCommand(dir, what, DataFormat::Json, out);
  } catch (const FatalError& e) {
    return "Error " + std::to_string(e.number);
  }
  return out.str();
}

// Every row's file is carried by the export its row names: without the
// file, that export says something else.
TEST(FileCatalogue, TheExportCarriesEveryRow) {
  TempDir dir;
  for (const GameFile& file : GameFiles()) WriteBytes(dir.path() / file.Name, GameFormOf(file));
  for (const GameFile& file : GameFiles()) {
    SCOPED_TRACE(file.Name);
    const std::string whole = Exported(dir.path(), file.ExportedIn);
    fs::remove(dir.path() / file.Name);
    EXPECT_NE(Exported(dir.path(), file.ExportedIn), whole);
    WriteBytes(dir.path() / file.Name, GameFormOf(file));
  }
}

}  // namespace
}  // namespace velk::test
