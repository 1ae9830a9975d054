#pragma once
// The drop file a BBS writes for a door: who is calling, and whether that is
// the sysop. DOOR32.SYS, DOOR.SYS, DORINFOx.DEF and CHAIN.TXT, recognised by
// name and, where the name says nothing, by their lines.
#include <optional>
#include <string>

namespace velk {

enum class DropFormat { Door32Sys, DoorSys, Dorinfo, ChainTxt };

struct DoorCaller {
  DropFormat format = DropFormat::Door32Sys;
  std::string name;      // as the BBS knows the caller (alias or real name)
  int level = 0;         // security level
  int node = 0;          // 0: the file does not say
  int secondsLeft = -1;  // -1: the file does not say
  bool ansi = true;
  int rows = 0, columns = 0;  // the caller's screen; 0 where not said
  // What the file says of the sysop: the flag (CHAIN.TXT) or the sysop's
  // name to compare the caller's with (DOOR.SYS, DORINFO).
  std::optional<bool> sysopFlag;
  std::string sysopName;
};

// A drop file that cannot be read as one: the message says why.
struct DropFileUnreadable {
  std::string message;
};

// Reads the drop file `text`, named `fileName` (its last path component).
// Throws DropFileUnreadable.
DoorCaller ReadDropFile(const std::string& fileName, const std::string& text);

// Whether `caller` is the sysop: the file's sysop flag, the caller's name
// equal to the sysop's, or (when `doorLevel` is given) a level at or above
// it. `why` says how to let the sysop in where the file names no sysop and
// no level is given.
bool IsSysop(const DoorCaller& caller, std::optional<int> doorLevel, std::string& why);

}  // namespace velk
