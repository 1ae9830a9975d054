#pragma once
// How a fatal error is shown before the run ends.
#include "base/fatal_error.h"
#include "console/console.h"

namespace velk {

// The fatal error report on the screen: colour 7, a new line, "Error" and
// the number.
void ShowFatalError(Console& console, const FatalError& e);

}  // namespace velk
