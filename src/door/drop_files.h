#pragma once
// The drop files the BBS writes for the game, rewritten for a local caller
// when the sysop plays as a player, and the game's own program name.
#include <string>

#include "program/program.h"

namespace velk {

constexpr const char* GameExecutableName = "velk.exe";
constexpr const char* DorinfoName = "dorinfo1.def";
constexpr const char* DoorSysName = "door.sys";

// Each writer finds the existing file whatever the case of its name and
// replaces that one.
void WriteDorinfoDropFile(Program& p, const std::string& realName);
void WriteDoorSysDropFile(Program& p, const std::string& realName);

}  // namespace velk
