#pragma once
// The data files the editor reads, one row each: what the save, the change
// log, check and start-up do with a file, so that each of them loops over
// the rows and a new file is a new row (its name and size limit stand in
// base/data_file_names.h). Sits above the file halves it calls and below
// the save, the log and the commands that use it.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "program/program.h"
#include "recordfile/record_reader.h"
#include "recordfile/record_writer.h"

namespace velk {

// Where a reader puts what it reads: the run's own tables, or fresh ones.
struct FileTables {
  PlayerRoster& roster;
  MonsterTable& monsters;
  Settings& settings;
};
struct FileContents {
  PlayerRoster roster;
  MonsterTable monsters;
  Settings settings;
  FileTables Tables() { return {roster, monsters, settings}; }
};
FileTables TablesOf(Program& p);

// The values of a data file as the change log names them, one holder at a
// time (see changelog/file_values.h).
struct ValueHolder {
  // Tells the holders of one file apart: a monster's place, or empty for
  // the file's own settings.
  std::string key;
  std::string who;                                          // as the log shows it: the monster, or empty
  std::vector<std::pair<std::string, std::string>> fields;  // name and value, in file order
};
using FileValues = std::vector<ValueHolder>;

// The export that carries a file's values (export players|monsters|settings).
enum class ExportedData { Players, Monsters, Settings };

struct GameFile {
  const char* Name;
  void (*Read)(RecordReader& in, FileTables into);
  bool TwoValuesFirstLine;  // its first line holds two numbers by design
  bool RestMatters;         // more after what is read is not the game's form

  // check's sentences: why a missing file is a problem (null: it may be
  // missing), what a file that ends too early lacks, and a value the file
  // reads but that is not what the game writes (empty: none).
  const char* WhenMissing;
  std::string (*WhatIsMissing)(const FileContents& read);
  std::string (*Doubt)(const FileContents& read);

  // What start-up does with the file (null: nothing; its own screen or
  // LoadRoster reads it), in the order of the game's start-up sequence.
  void (*Start)(Program& p, const GameFile& file);
  int StartStep;

  // The save: its place in the save's order (0: never written), when it is
  // due, its writer, its merge with the disk's bytes, its merge of the
  // writes into a file it replaced (null: the merge with the replaced
  // file's bytes as what was read), and what a report calls it.
  int SaveStep;
  bool (*Due)(const Program& p);
  void (*Write)(Program& p);
  MergeReport (*Merge)(Program& p, const std::string& disk, const AskKeepOurs& ask);
  MergeReport (*LateMerge)(Program& p, const KnownFile& was, const std::string& now, const AskKeepOurs& ask);
  const char* Kind;
  // What the file's writer writes of memory, and the bytes of an unsaved
  // session's file read back into memory, the file marked to be saved.
  void (*Format)(const Program& p, RecordWriter& out);
  void (*TakeIn)(Program& p, RecordReader& in);

  // The values the change log names one by one; null for a file it names
  // as a whole, and for player.dat, whose roster it compares player by
  // player.
  FileValues (*Values)(const MonsterTable& monsters, const Settings& settings);

  ExportedData ExportedIn;
};

// Every row, in the order check reads them.
std::span<const GameFile> GameFiles();
// The row of `name` in any letter case (a run folder keeps PLAYER.DAT so);
// none for a file the editor does not read.
const GameFile* GameFileNamed(std::string_view name);
// The rows the save writes, in its order; those start-up reads, in its.
std::vector<const GameFile*> SavedFiles();
std::vector<const GameFile*> StartFiles();

// Start-up before the roster is read: the defaults, then the settings files
// that exist (fights, time, locked baud, computer players) by their start
// rows; creates an empty player file when there is none. The editor's
// start-up and the commands that merge into the settings read them so.
void LoadSettings(Program& p);

// The ways start-up takes a file: one that a save may replace is read and
// remembered for a later merge with what another program makes of it
// meanwhile; one only read is read again while a node rewrites it; the
// player file is created empty when missing (and read later).
void ReadKnownAtStart(Program& p, const GameFile& file);
void ReadSteadilyAtStart(Program& p, const GameFile& file);
void CreateMissingAtStart(Program& p, const GameFile& file);

// Reads `bytes` as `file` into fresh tables; throws what the reader throws.
void ParseAs(const GameFile& file, const std::filesystem::path& path, const std::string& bytes, FileContents& into);

}  // namespace velk
