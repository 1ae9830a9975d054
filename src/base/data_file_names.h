#pragma once
// The game's data files by name: the one place each name is written, with
// what the lowest layers need of a file (the record reader its size limit,
// the complete reset whether it deletes it). What the editor does with each
// file it reads (reader, writer, merge, check, log) is in
// catalogue/file_catalogue.h.
#include <sys/types.h>

#include <array>

namespace velk {

constexpr off_t MiB = 1024 * 1024;

inline constexpr const char* PlayerFileName = "player.dat";
inline constexpr const char* MonsterFileName = "monster.dat";
inline constexpr const char* FightsFileName = "fights.dat";
inline constexpr const char* LockedFileName = "locked.dat";
inline constexpr const char* TimeFileName = "time.dat";
inline constexpr const char* CompPlayFileName = "compplay.dat";
inline constexpr const char* MessagesFileName = "messages.dat";

struct DataFileName {
  const char* Name;
  // Read whole, so held to this size (a roster of 908 players is a few
  // hundred kilobytes; the rest is room for texts far longer than the game
  // writes); 0 for a file that is streamed or never read.
  off_t SizeLimit;
  bool KeptByReset;  // the monster names, the BBS's settings
};

// In the order the reset deletes them, the kept ones last.
inline constexpr std::array<DataFileName, 20> DataFileNames = {{
    {"daily.dis", 0, false},          {"ydaily.dis", 0, false},
    {"wexchat.dis", 0, false},        {PlayerFileName, 16 * MiB, false},
    {"dragon.dat", 0, false},         {TimeFileName, 1 * MiB, false},
    {FightsFileName, 1 * MiB, false}, {"flowers.dat", 0, false},
    {MessagesFileName, 0, false},     {"fort.dat", 0, false},
    {"dirt.dis", 0, false},           {"dragtime.dat", 0, false},
    {"titem.dat", 0, false},          {"fortknow.dat", 0, false},
    {"fcarry.dat", 0, false},         {"bimtalk.dis", 0, false},
    {"garden.dat", 0, false},         {MonsterFileName, 4 * MiB, true},
    {LockedFileName, 1 * MiB, true},  {CompPlayFileName, 1 * MiB, true},
}};

}  // namespace velk
