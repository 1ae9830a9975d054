#pragma once
// How large a file the editor reads whole may be. A roster of 908 players
// in the game's form is a few hundred kilobytes; the limits leave room for
// texts far longer than the game writes (a text has no length of its own)
// while keeping what one file can make the editor hold small. Anything
// larger (a sparse file of gigabytes planted at the name, say) is refused
// before it is read, naming the file and its limit.
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/data_file_names.h"

namespace velk {

// A file given to the import: twice the largest player.dat, room for the
// keys and for texts beyond ASCII. The JSON parser keeps the brackets and
// commas between two texts or numbers, so a file of nothing else costs its
// size in memory: the limit bounds that too.
constexpr off_t ImportFileLimit = 32 * MiB;

// The limit of the data file `name` (any case), as data_file_names.h gives
// it; none for the files that are streamed (the message file).
std::optional<off_t> SizeLimitOf(std::string_view name);

// "16 MiB".
std::string LimitText(off_t limit);

// Error 7 naming `file` and its limit.
[[noreturn]] void RefuseOversized(const std::filesystem::path& file, off_t limit);

}  // namespace velk
