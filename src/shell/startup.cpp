#include "shell/startup.h"

#include "program/exits.h"
#include "recordfile/file_system.h"
#include "recordfile/number_text.h"
#include "recordfile/record_reader.h"
#include "roster/player_file.h"
#include "shell/main_menu.h"

namespace velk {

void LoadSettings(Program& p) {
  Settings& s = p.settings;
  s.forestFightsPerDay = 15;
  s.playerFightsPerDay = -1;
  if (FileExists(p.gameDir, "fights.dat")) {
    RecordReader in(p.gameDir, "fights.dat");
    s.forestFightsPerDay = ToSingle(in.ReadNumberField());
    s.playerFightsPerDay = ToSingle(in.ReadNumberField());
  }
  if (FileExists(p.gameDir, "time.dat")) {
    RecordReader in(p.gameDir, "time.dat");
    s.maintenanceDate = in.ReadStringField();
  }
  if (!FileExists(p.gameDir, "player.dat")) CreateEmptyPlayerFile(p);
  if (FileExists(p.gameDir, "locked.dat")) {
    RecordReader in(p.gameDir, "locked.dat");
    s.lockedBaud = ToSingle(in.ReadNumberField());
    if (!in.AtEndOfFile()) s.fossilEnabled = ToSingle(in.ReadNumberField());
  }
  RememberFile(p, "fights.dat");
  RememberFile(p, "locked.dat");
  if (FileExists(p.gameDir, "compplay.dat")) {
    RecordReader in(p.gameDir, "compplay.dat");
    for (int i = 1; i <= 3; ++i) s.compPlayNames[i] = in.ReadLineField();
  }
}

void RunProgram(Program& p) {
  LoadSettings(p);
  LoadRoster(p);
  for (;;) {
    try {
      MainLoop(p);
    } catch (const SizeNoticeQuit&) {
      QuitFromSizeNotice(p);
    }
  }
}

void RunEditor(Console& console, const std::filesystem::path& dir, const Platform& platform) {
  for (;;) {
    // A fresh Program for every start, so a restart keeps nothing of the old
    // run but the console it draws on.
    Program program(console, dir, platform);
    console.Reset();
    try {
      RunProgram(program);
    } catch (const RestartRequest&) {
    }
  }
}

}  // namespace velk
