// Files no script should give the import, and data files no game writes:
// each ends in a clear refusal (nothing changed) or a good import, in
// bounded memory, however large, deep or sparse.
#include <gtest/gtest.h>

#include <functional>

#include "base/fatal_error.h"
#include "command_fixture.h"
#include "commands/import_file.h"

namespace velk::test {
namespace {

std::string Repeated(const std::string& piece, size_t times) {
  std::string text;
  text.reserve(piece.size() * times);
  for (size_t i = 0; i < times; ++i) text += piece;
  return text;
}

TEST(HostileImport, EveryFileEndsInAClearRefusal) {
  const struct {
    const char* what;
    DataFormat format;
    std::function<void(const fs::path&)> make;  // makes the file given to the import
    std::string said;                           // a line of the complaint
  } cases[] = {
      {"a directory", DataFormat::Json, [](const fs::path& f) { fs::create_directory(f); },
       ": it is a directory, not a file\n"},
      {"a sparse file of 300 MB", DataFormat::Json,
       [](const fs::path& f) {
         WriteBytes(f, "[");
         fs::resize_file(f, 300'000'000);
       },
       ": larger than the 32 MiB an import file may be\n"},
      {"a header of a million columns", DataFormat::Csv,
       [](const fs::path& f) { WriteBytes(f, Repeated(",", 1'000'000) + "\r\n"); },
       ": line 1: 1000001 columns, far more than the import knows\n"},
      {"a million nested arrays", DataFormat::Json,
       [](const fs::path& f) { WriteBytes(f, "[" + Repeated("[", 1'000'000) + Repeated("]", 1'000'001)); },
       ": player 1: not an object of the player's fields\n"},
      {"a million empty objects", DataFormat::Json,
       [](const fs::path& f) { WriteBytes(f, "[{}" + Repeated(",{}", 999'999) + "]"); },
       "velkedit import: ... and 20999981 more\n"},
      {"5 MiB of brackets and commas", DataFormat::Json,
       [](const fs::path& f) { WriteBytes(f, "[" + Repeated("[],", 5 * 1024 * 1024 / 3)); },
       ": line 1: more than 4 MiB of brackets and commas, or 64 KiB of blanks, with no value among them\n"},
      {"70,000 line ends", DataFormat::Json,
       [](const fs::path& f) { WriteBytes(f, "[" + Repeated("\n", 70'000) + "1]"); },
       ": line 65538: more than 4 MiB of brackets and commas, or 64 KiB of blanks, with no value among them\n"},
      {"a parse error after a long run of brackets", DataFormat::Json,
       [](const fs::path& f) { WriteBytes(f, Repeated("[", 4'000'000) + "x"); },
       "syntax error while parsing value - invalid literal; last read: '[[[[[[[["},
      {"a million empty objects: the count", DataFormat::Json,
       [](const fs::path& f) { WriteBytes(f, "[{}" + Repeated(",{}", 999'999) + "]"); },
       ": 1000000 players, more than the 908 a roster holds\n"},
      {"a million empty CSV records", DataFormat::Csv,
       [](const fs::path& f) {
         std::string header;
         for (const PlayerField& c : PlayerFields()) header += std::string(header.empty() ? "" : ",") + c.name;
         WriteBytes(f, header + "\r\n" + Repeated(std::string(20, ',') + "\r\n", 1'000'000));
       },
       "velkedit import: ... and "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CommandHarness h;
    h.WriteRoster(3);
    const std::string before = ReadBytes(h.File("player.dat"));
    const fs::path file = h.File("given");
    c.make(file);
    h.out.str("");
    EXPECT_EQ(ImportPlayersCommand(h.base, file, c.format, h.platform, h.in, h.out, h.err), 1);
    EXPECT_NE(h.err.str().find(c.said), std::string::npos) << h.err.str().substr(0, 2000);
    EXPECT_EQ(ReadBytes(h.File("player.dat")), before);
    EXPECT_EQ(h.out.str(), "");
  }
}

// Standard input (or a FIFO) has no size to look at first: it is refused
// once more than the limit came.
TEST(HostileImport, StandardInputPastTheLimitIsRefused) {
  CommandHarness h;
  h.in.str("[" + Repeated("[0,", 11 * 1024 * 1024 + 1));
  EXPECT_EQ(ImportPlayersCommand(h.base, "-", DataFormat::Json, h.platform, h.in, h.out, h.err), 1);
  EXPECT_EQ(h.err.str(), "velkedit import: cannot read standard input: larger than the 32 MiB an import file may be\n");
  EXPECT_FALSE(fs::exists(h.File("player.dat")));
}

// A text has no length of its own: an alias of 100,000 characters is
// imported, loads, saves and exports unchanged.
TEST(HostileImport, AHundredThousandCharacterAliasRoundTrips) {
  CommandHarness h;
  h.WriteRoster(2);
  h.program.roster.playerText[2][Alias] = Repeated("ab", 50'000);
  SaveRoster(h.program);
  const std::string before = ReadBytes(h.File("player.dat"));
  for (DataFormat format : {DataFormat::Json, DataFormat::Csv}) {
    ASSERT_EQ(h.Export(ExportedData::Players, format), 0);
    EXPECT_EQ(h.Import(h.out.str(), format), 0) << h.err.str();
    EXPECT_EQ(ReadBytes(h.File("player.dat")), before);
  }
  LoadRoster(h.program);
  EXPECT_EQ(h.program.roster.playerText[2][Alias].size(), 100'000u);
  SaveRoster(h.program);
  EXPECT_EQ(ReadBytes(h.File("player.dat")), before);
}

// The data files themselves: one beyond its limit is refused by name and
// limit before it is read, by every command that reads it, and stays.
TEST(HostileImport, ADataFileBeyondItsLimitIsRefusedByEveryReader) {
  CommandHarness h;
  h.WriteRoster(1);
  fs::resize_file(h.File("player.dat"), 4ull << 30);
  WriteBytes(h.File("given"), "[]");
  const std::function<int()> readers[] = {
      [&] { return h.Export(ExportedData::Players, DataFormat::Json); },
      [&] { return ImportPlayersCommand(h.base, h.File("given"), DataFormat::Json, h.platform, h.in, h.out, h.err); },
  };
  for (const auto& read : readers) {
    try {
      read();
      ADD_FAILURE() << "no refusal";
    } catch (const FatalError& e) {
      EXPECT_EQ(FatalErrorText(e), "velkedit: Error 7 (Out of memory) in read (larger than its limit of 16 MiB): " +
                                       h.File("player.dat").string());
    }
    EXPECT_EQ(fs::file_size(h.File("player.dat")), 4ull << 30);
  }
}

}  // namespace
}  // namespace velk::test
