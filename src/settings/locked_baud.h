#pragma once
// The main menu's L and F: the locked baud rate typed in and the FOSSIL
// switch; the save writes them to locked.dat (locked_file.h).
#include "program/program.h"

namespace velk {

void AskLockedBaud(Program& p);
void ToggleFossil(Program& p);

}  // namespace velk
