#include "settings/general_config.h"

#include "settings/menu_rows.h"

namespace velk {

namespace {

constexpr const char* ConfigTitle = "                 Velkmoor General Configuration";

// Q does nothing but end the screen's loop.
constexpr MenuRow ConfigRows[] = {
    SettingRow("F", ForestFightsSetting),
    SettingRow("P", PlayerFightsSetting),
    DefaultsRow("D", "Default values"),
    CommandRow("Q", "Quit", "back to the main menu", [](Program&) {}),
};

// After every key but help, Q too: a value that meets the end of its cycle
// goes round, whichever key it was (one loaded as 46 included).
void WrapSettings(Settings& s) {
  for (const MenuRow& row : ConfigRows)
    if (row.Setting != nullptr) s.*row.Setting->Value = WrappedSetting(*row.Setting, s.*row.Setting->Value);
}

}  // namespace

void DrawGeneralConfig(Program& p) {
  Console& c = p.console;
  c.BeginScreen(ConfigTitle);
  c.NewLine();
  c.NewLine();
  DrawMenuRows(c, p.settings, ConfigRows);
  c.NewLine();
  c.NewLine();
}

void RunGeneralConfig(Program& p) {
  Console& c = p.console;
  for (std::string key; key != "Q";) {
    DrawGeneralConfig(p);
    key = c.WaitKey();
    if (IsHelpKey(key)) {
      ShowMenuHelp(c, ConfigTitle, ConfigRows);
      continue;
    }
    RunMenuRow(p, ConfigRows, key);
    WrapSettings(p.settings);
  }
  p.flags.fightsDirty = true;
}

}  // namespace velk
