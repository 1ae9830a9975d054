#pragma once
#include "shell/program.h"

namespace velk {

void AskLockedBaud(Program& p);
void ToggleFossil(Program& p);
void WriteLockedFile(Program& p);

}  // namespace velk
