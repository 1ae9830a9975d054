#include "settings/general_config.h"

#include "settings/settings_merge.h"

#include "program/known_files.h"
#include "recordfile/file_system.h"
#include "recordfile/number_text.h"
#include "recordfile/record_reader.h"
#include "recordfile/record_writer.h"

namespace velk {

void DrawGeneralConfig(Program& p) {
  Console& c = p.console;
  c.BeginScreen("                 Velkmoor General Configuration");
  c.NewLine();
  c.NewLine();
  c.PrintMenuLine("F", "Forest fights per day (5-45): ");
  c.SetColor(15);
  c.PrintNumber(p.settings.forestFightsPerDay, SingleDigits);
  c.NewLine();
  c.PrintMenuLine("P", "Player fights per day (0-10): ");
  if (p.settings.playerFightsPerDay == -1) {
    c.PrintText("Random (1-6)");
  } else {
    c.PrintNumber(p.settings.playerFightsPerDay, SingleDigits);
  }
  c.NewLine();
  c.PrintMenuLine("D", "Default values");
  c.NewLine();
  c.PrintMenuLine("Q", "Quit");
  c.NewLine();
  c.NewLine();
}

void RunGeneralConfig(Program& p) {
  Console& c = p.console;
  Settings& s = p.settings;
  for (std::string key; key != "Q";) {
    DrawGeneralConfig(p);
    key = c.WaitKey();
    if (key == "P") {
      p.flags.changesPending = 1;
      s.playerFightsPerDay = s.playerFightsPerDay + 1;
    } else if (key == "F") {
      p.flags.changesPending = 1;
      s.forestFightsPerDay = s.forestFightsPerDay + 1;
    } else if (key == "D") {
      p.flags.changesPending = 1;
      s.forestFightsPerDay = 15;
      s.playerFightsPerDay = -1;
    }
    if (s.playerFightsPerDay == 11) s.playerFightsPerDay = -1;
    if (s.forestFightsPerDay == 46) s.forestFightsPerDay = 5;
  }
  p.flags.fightsDirty = 1;
}

namespace {

constexpr const char* FightsFile = "fights.dat";
constexpr float DefaultForestFights = 15;
constexpr float DefaultPlayerFights = -1;   // random

void ReadFights(RecordReader& in, Settings& s) {
  s.forestFightsPerDay = ToSingle(in.ReadNumberField());
  s.playerFightsPerDay = ToSingle(in.ReadNumberField());
}

}  // namespace

void ReadFightsFile(Program& p) {
  p.settings.forestFightsPerDay = DefaultForestFights;
  p.settings.playerFightsPerDay = DefaultPlayerFights;
  if (FileExists(p.gameDir, FightsFile)) ReadFights(*ReadKnownFile(p, FightsFile), p.settings);
}

void WriteFightsFile(Program& p) {
  WriteKnownFile(p, FightsFile, [&](RecordWriter& out) {
    out.WriteNumber(p.settings.forestFightsPerDay, SingleDigits);
    out.WriteZoneGap();
    out.WriteNumber(p.settings.playerFightsPerDay, SingleDigits);
    out.EndRecordLine();
  });
}

MergeReport MergeFightsFile(Program& p, const std::string& disk, const AskKeepOurs& ask) {
  // Where the run found no file, it worked from the defaults.
  Settings base, onDisk;
  base.forestFightsPerDay = DefaultForestFights;
  base.playerFightsPerDay = DefaultPlayerFights;
  const KnownFile& known = p.knownFiles[FightsFile];
  if (known.exists) ReadFights(*ReaderOver(p, FightsFile, known.bytes), base);
  ReadFights(*ReaderOver(p, FightsFile, disk), onDisk);
  MergeReport report;
  MergeSetting(base.forestFightsPerDay, p.settings.forestFightsPerDay, onDisk.forestFightsPerDay,
               "Forest fights per day", FightsFile, ask, report);
  MergeSetting(base.playerFightsPerDay, p.settings.playerFightsPerDay, onDisk.playerFightsPerDay,
               "Player fights per day", FightsFile, ask, report);
  return report;
}

}  // namespace velk
