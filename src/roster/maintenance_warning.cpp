#include "roster/maintenance_warning.h"

namespace velk {

// The game runs its daily player maintenance itself and records the date in
// time.dat; edits made before it ran today may be overwritten by it.
void ShowMaintenanceWarning(Program& p) {
  if (p.settings.maintenanceDate == p.platform.today()) return;
  Console& c = p.console;
  c.SetColor(13);
  c.ClearScreen();
  c.NewLine();
  c.PrintText("Warning:  Player maintenance has not been run today so some");
  c.NewLine();
  c.PrintText("          changes will have no effect!  Play VELK to run it.");
  c.NewLine();
  c.WaitKey();  // any key dismisses the warning and is used up here
}

}  // namespace velk
