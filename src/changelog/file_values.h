#pragma once
// The values of a data file as the change log names them, one holder at a
// time: each level and monster of monster.dat, and the own settings of
// fights.dat and locked.dat; and one player's values, looked at one by one
// only where two versions of the player differ (program/player_fields.h).
// Values are text as the log shows them: whole numbers in decimal, the
// settings' single-precision numbers as the editor writes them, a
// StatusFlags bit as Yes or No, texts as the file holds them (code page 437).
#include <optional>
#include <string>

#include "catalogue/file_catalogue.h"
#include "program/program.h"

namespace velk {

// The roster the bytes of player.dat hold; none when they do not read.
std::optional<PlayerRoster> RosterOfBytes(const std::string& bytes);

// True for player.dat (in any letter case).
bool IsPlayerFile(const std::string& name);

// True for the files whose values the log names one by one.
bool HasNamedValues(const std::string& name);

// The values the bytes of data file `name` hold; nothing for player.dat (its
// roster is read whole), a file whose values are not named, or bytes that
// do not read as that file.
std::optional<FileValues> ValuesOfBytes(const std::string& name, const std::string& bytes);

// The values of `name` but player.dat as the run holds them in memory,
// edits included.
std::optional<FileValues> ValuesInMemory(const Program& p, const std::string& name);

}  // namespace velk
