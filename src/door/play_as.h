#pragma once
#include <string>

#include "program/program.h"

namespace velk {

constexpr const char* GameExecutableName = "velk.exe";

// Player editor key P. Returns when declined, when the save cannot complete
// (reported below the screen) or when no drop file exists; otherwise throws
// StartGameRequest after saving and writing the drop file.
void PlayAsCurrentPlayer(Program& p);
void WriteDorinfoDropFile(Program& p, const std::string& realName);
void WriteDoorSysDropFile(Program& p, const std::string& realName);
// Checks that the game can be started (53 missing, 75 not startable) and
// throws StartGameRequest.
[[noreturn]] void StartGameInPlace(Program& p);

}  // namespace velk
