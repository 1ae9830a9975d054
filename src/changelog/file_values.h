#pragma once
// The values of a data file as the change log names them, one holder at a
// time: each player of player.dat (by real name), each level and monster of
// monster.dat, and the own settings of fights.dat and locked.dat. Values are
// text as the log shows them: whole numbers in decimal, the settings'
// single-precision numbers as the editor writes them, a StatusFlags bit as
// Yes or No, texts as the file holds them (code page 437).
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "program/program.h"

namespace velk {

struct ValueHolder {
  // Tells the holders of one file apart: a player's real name (followed by
  // "#2", "#3" ... for a second and third player of the same real name), a
  // monster's place, or empty for the file's own settings.
  std::string key;
  std::string who;                                          // as the log shows it: the real name, the monster, or empty
  std::string alias;                                        // a player's alias
  std::vector<std::pair<std::string, std::string>> fields;  // name and value, in file order
};
using FileValues = std::vector<ValueHolder>;

// True for the files whose values the log names one by one.
bool HasNamedValues(const std::string& name);

// The values the bytes of data file `name` hold; nothing for a file whose
// values are not named, or bytes that do not read as that file.
std::optional<FileValues> ValuesOfBytes(const std::string& name, const std::string& bytes);

// The values of `name` as the run holds them in memory, edits included.
std::optional<FileValues> ValuesInMemory(const Program& p, const std::string& name);

}  // namespace velk
