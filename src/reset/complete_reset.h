#pragma once
#include "program/program.h"

namespace velk {

// Main-menu key R. Never returns: throws RestartRequest (or FatalError).
[[noreturn]] void RunCompleteReset(Program& p);

}  // namespace velk
