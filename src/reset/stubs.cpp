// Placeholder until the complete reset is built; replaced by the real sources.
#include "reset/complete_reset.h"
#include "shell/exits.h"

namespace velk {
void RunCompleteReset(Program&) { throw RestartRequest{}; }
}  // namespace velk
