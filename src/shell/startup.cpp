#include "shell/startup.h"

#include "program/exits.h"
#include "recordfile/file_system.h"
#include "recordfile/record_reader.h"
#include "roster/player_file.h"
#include "settings/settings_files.h"
#include "shell/main_menu.h"

namespace velk {

void LoadSettings(Program& p) {
  Settings& s = p.settings;
  s.forestFightsPerDay = 15;
  s.playerFightsPerDay = -1;
  auto readIfThere = [&](const char* name, void (*read)(RecordReader&, Settings&)) {
    if (!FileExists(p.gameDir, name)) return;
    RecordReader in(p.gameDir, name);
    read(in, s);
  };
  readIfThere("fights.dat", ReadFightsFile);
  readIfThere("time.dat", ReadTimeFile);
  if (!FileExists(p.gameDir, "player.dat")) CreateEmptyPlayerFile(p);
  readIfThere("locked.dat", ReadLockedFile);
  RememberFile(p, "fights.dat");
  RememberFile(p, "locked.dat");
  readIfThere("compplay.dat", ReadCompPlayFile);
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
