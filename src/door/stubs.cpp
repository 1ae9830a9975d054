// Placeholder until the door commands are built; replaced by the real sources.
#include "door/batch_wizard.h"
#include "door/play_as.h"
#include "shell/exits.h"

namespace velk {
void PlayAsCurrentPlayer(Program&) {}
void WriteDorinfoDropFile(Program&, const std::string&) {}
void WriteDoorSysDropFile(Program&, const std::string&) {}
void StartGameInPlace(Program& p) { throw StartGameRequest{p.gameDir / GameExecutableName, p.gameDir}; }
void RunBatchFileWizard(Program&) {}
}  // namespace velk
