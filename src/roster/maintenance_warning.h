#pragma once
#include "program/program.h"

namespace velk {

// Shown on the way into the player editor unless time.dat holds today's
// date; any key dismisses it.
void ShowMaintenanceWarning(Program& p);

}  // namespace velk
