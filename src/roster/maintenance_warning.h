#pragma once
// The warning on the way into the player editor while the game's daily
// maintenance has not run today.
#include "program/program.h"

namespace velk {

// Shown on the way into the player editor unless time.dat holds today's
// date; any key dismisses it.
void ShowMaintenanceWarning(Program& p);

}  // namespace velk
