#include "shell/save.h"

#include "monsters/monster_file.h"
#include "roster/player_file.h"
#include "settings/general_config.h"
#include "settings/locked_baud.h"

namespace velk {

namespace {

// A file that another program changed since this run read it is not
// overwritten silently: the operator decides, below the screen.
bool MayOverwrite(Program& p, const std::string& name) {
  auto known = p.knownFiles.find(name);
  if (known == p.knownFiles.end() || known->second == StampOf(p.gameDir, name)) return true;
  Console& c = p.console;
  uint8_t attr = c.screen.attr;
  c.SetColor(12);
  c.PrintText(name + " was changed by another program since it was loaded.");
  c.NewLine();
  c.PrintText("Overwrite it? (y/N)");
  c.NewLine();
  const bool overwrite = c.WaitKey() == "Y";
  c.screen.attr = attr;
  return overwrite;
}

void SaveFile(Program& p, const std::string& name, void (*write)(Program&)) {
  if (!MayOverwrite(p, name)) return;
  write(p);
  RememberFile(p, name);
}

}  // namespace

void SavePlayerFile(Program& p) { SaveFile(p, "player.dat", SaveRoster); }

void SaveAll(Program& p) {
  // Every writer commits before it returns, so no file stays open between
  // the steps.
  if (LockedFileDue(p)) SaveFile(p, "locked.dat", WriteLockedFile);
  if (p.flags.playersDirty == 1) SavePlayerFile(p);
  if (p.flags.monstersDirty == 1) SaveFile(p, "monster.dat", SaveMonsterFile);
  if (p.flags.fightsDirty == 1) SaveFile(p, "fights.dat", WriteFightsFile);
}

}  // namespace velk
