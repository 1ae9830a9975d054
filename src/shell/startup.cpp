#include "shell/startup.h"

#include "program/exits.h"
#include "program/known_files.h"
#include "program/steady_read.h"
#include "recordfile/file_system.h"
#include "recordfile/record_reader.h"
#include "roster/player_file.h"
#include "settings/settings_files.h"
#include "shell/main_menu.h"

namespace velk {

namespace {

// A settings file that a save may replace: its bytes are remembered for a
// later merge with what another program makes of it meanwhile.
void ReadKnownSettingsFile(Program& p, const char* name, SettingsReader read) {
  if (EntryExists(p.gameDir, name)) ReadKnownFile(p, name, [&](RecordReader& in) { read(in, p.settings); });
}

// A settings file only read: the game may be rewriting it all the same.
void ReadSettingsFileSteadily(Program& p, const char* name, SettingsReader read) {
  if (!EntryExists(p.gameDir, name)) return;
  ReadSteady([&] { return ReadFileBytes(p.gameDir, name); },
             [&](const std::string& bytes) { read(*ReaderOver(p, name, bytes), p.settings); }, p.platform.patience);
}

}  // namespace

// In the order of the start-up sequence: the player file is created (when
// missing) between the time file and the locked baud file.
void LoadSettings(Program& p) {
  Settings& s = p.settings;
  SetDefaultSettings(s);
  ReadKnownSettingsFile(p, "fights.dat", ReadFightsFile);
  ReadSettingsFileSteadily(p, "time.dat", ReadTimeFile);
  if (!FileExists(p.gameDir, "player.dat")) CreateEmptyPlayerFile(p);
  ReadKnownSettingsFile(p, "locked.dat", ReadLockedFile);
  ReadSettingsFileSteadily(p, "compplay.dat", ReadCompPlayFile);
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
