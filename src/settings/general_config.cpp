#include "settings/general_config.h"

#include "base/number_text.h"
#include "console/help_page.h"

namespace velk {

namespace {

constexpr const char* ConfigTitle = "                 Velkmoor General Configuration";

constexpr HelpEntry ConfigHelp[] = {
    {"F", "forest fights per day, one more each press: 5 to 45, then 5 again"},
    {"P", "player fights per day: Random (1-6), 0 to 10, then Random again"},
    {"D", "back to the default values, 15 and Random"},
    {"Q", "back to the main menu"},
    {"F1, ?", "this help"},
};

}  // namespace

void DrawGeneralConfig(Program& p) {
  Console& c = p.console;
  c.BeginScreen(ConfigTitle);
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
    if (IsHelpKey(key)) {
      ShowHelp(c, std::string(ConfigTitle) + " Help", ConfigHelp);
      continue;
    }
    if (key == "P") {
      p.flags.changesPending = true;
      s.playerFightsPerDay = s.playerFightsPerDay + 1;
    } else if (key == "F") {
      p.flags.changesPending = true;
      s.forestFightsPerDay = s.forestFightsPerDay + 1;
    } else if (key == "D") {
      p.flags.changesPending = true;
      s.forestFightsPerDay = 15;
      s.playerFightsPerDay = -1;
    }
    if (s.playerFightsPerDay == 11) s.playerFightsPerDay = -1;
    if (s.forestFightsPerDay == 46) s.forestFightsPerDay = 5;
  }
  p.flags.fightsDirty = true;
}

}  // namespace velk
