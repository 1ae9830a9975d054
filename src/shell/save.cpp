#include "shell/save.h"

#include "monsters/monster_file.h"
#include "roster/player_file.h"
#include "settings/general_config.h"
#include "settings/locked_baud.h"
#include "shell/exits.h"

namespace velk {

void ConfirmQuit(Program& p) {
  Console& c = p.console;
  if (p.flags.changesPending == 0) {
    c.ClearScreen();
    throw QuitRequest{};
  }
  c.NewLine();
  c.SetColor(13);
  c.PrintText("Save changes?");
  c.SetColor(7);
  c.PrintText(" (Yes, No, Cancel)");
  c.NewLine();
  for (;;) {
    c.WaitKey();
    if (c.currentKey == "N") {
      c.ClearScreen();
      throw QuitRequest{};
    }
    if (c.currentKey == "Y") {
      SaveAll(p);
      c.ClearScreen();
      throw QuitRequest{};
    }
    if (c.currentKey == "C") {
      c.currentKey.clear();
      return;
    }
  }
}

void SaveAll(Program& p) {
  // Every writer commits before it returns, so no file stays open between
  // the steps.
  WriteLockedFile(p);
  if (p.flags.playersDirty == 1) SaveRoster(p);
  if (p.flags.monstersDirty == 1) SaveMonsterFile(p);
  if (p.flags.fightsDirty == 1) WriteFightsFile(p);
}

}  // namespace velk
