#include "shell/startup.h"

#include "program/exits.h"
#include "recordfile/file_system.h"
#include "recordfile/record_reader.h"
#include "roster/player_file.h"
#include "settings/general_config.h"
#include "settings/locked_baud.h"
#include "shell/main_menu.h"

namespace velk {

void LoadSettings(Program& p) {
  Settings& s = p.settings;
  ReadFightsFile(p);
  if (FileExists(p.gameDir, "time.dat")) {
    RecordReader in(p.gameDir, "time.dat");
    s.maintenanceDate = in.ReadStringField();
  }
  if (!FileExists(p.gameDir, "player.dat")) CreateEmptyPlayerFile(p);
  ReadLockedFile(p);
  if (FileExists(p.gameDir, "compplay.dat")) {
    RecordReader in(p.gameDir, "compplay.dat");
    for (int i = 1; i <= 3; ++i) s.compPlayNames[i] = in.ReadLineField();
  }
}

void RunProgram(Program& p) {
  LoadSettings(p);
  LoadRoster(p);
  MainLoop(p);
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
