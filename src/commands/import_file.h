#pragma once
// One file given to the import, read into players and problems as it
// streams by: nothing of it is held whole, whatever its size or nesting.
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "commands/import_problems.h"
#include "commands/player_values.h"

namespace velk {

struct ImportFile {
  std::string source;           // the file as the messages name it
  std::vector<PlayerRow> rows;  // at most a roster's worth
  ImportProblems problems;      // what is wrong with its contents
  // Why the file could not be read at all (missing, a directory, larger
  // than ImportFileLimit, a read error); empty when it was read.
  std::string unreadable;
};

// Reads `file` ("-": `in`) in `format`. A regular file larger than the limit
// is refused before it is read; standard input or a FIFO is read like cat
// reads it (waiting for a writer, then until its end) and refused once more
// than the limit came.
ImportFile ReadImportFile(const std::filesystem::path& file, DataFormat format, std::istream& in);

}  // namespace velk
