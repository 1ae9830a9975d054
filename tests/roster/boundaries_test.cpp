// The player file and the message purge at their limits: counts at and past
// the table size, fractions and negative counts, 1 MB lines, a missing last
// line end, LF-only lines and Ctrl-Z. Each is read as the file rules say or
// refused with its error number; nothing is cut short without a word.
#include <gtest/gtest.h>

#include "base/fatal_error.h"
#include "roster/message_file.h"
#include "roster/player_file.h"
#include "support/test_support.h"

namespace velk::test {
namespace {

// Players 1..n in normal form, after the count line `count`.
std::string RosterFile(int n, const std::string& count, const std::string& realName = "") {
  // The count is written as given, blanks included, so a test can put a malformed or mismatched
  // count in front of any number of players.
  std::string file = count + "\r\n";
  for (int p = 1; p <= n; ++p) {
    // An empty `realName` selects "Real 1", "Real 2" and so on, so a file whose real names are
    // blank cannot be asked for here.
    file += CrLf({realName.empty() ? "Real " + std::to_string(p) : realName, "Alias " + std::to_string(p), "W", "A"});
    // Values run on from player to player without a repeat: player 1 has 18 to 34, player 2 starts
    // at 35. A field read from the wrong place therefore shows. Field 2 is negative, its minus
    // taking the place of the leading blank: "-36 " for player 2.
    for (int f = 1; f <= 17; ++f) file += (f == 2 ? "-" : " ") + std::to_string(p * 17 + f) + " \r\n";
  }
  return file;
}
std::string RosterFile(int n) { return RosterFile(n, " " + std::to_string(n) + " "); }

// Returns 0 for a load that succeeds. Only FatalError is turned into a number; another exception
// leaves the helper and fails the test.
int LoadError(Harness& h) {
  try {
    LoadRoster(h.program);
  } catch (const FatalError& e) {
    return e.number;
  }
  return 0;
}

TEST(PlayerFileBoundaries, NoneOneAndTheFullTableLoadAndSaveToTheSameBytes) {
  for (int n : {0, 1, 908}) {
    SCOPED_TRACE(n);
    Harness h;
    const std::string file = RosterFile(n);
    WriteBytes(h.File("player.dat"), file);
    ASSERT_EQ(LoadError(h), 0);
    EXPECT_EQ(h.program.roster.playerCount, n);
    // Valid indexes are 0 to n + 1: players start at 1, and one row follows the last of them.
    EXPECT_EQ(h.program.roster.playerStats.size(), static_cast<size_t>(n + 2));
    if (n > 0) {
      EXPECT_EQ(h.program.roster.playerStats[n][2], -(n * 17 + 2));
    }
    SaveRoster(h.program);
    EXPECT_EQ(ReadBytes(h.File("player.dat")), file);
  }
}

// Ties go to the even neighbour, so 908.5 becomes 908 and still fits, while 908.6 becomes 909 and
// is refused. Likewise -0.4 becomes 0, but -0.6 becomes -1.
TEST(PlayerFileBoundaries, CountsAreRoundedHalfToEvenAndOutsideTheTableAreError9) {
  const std::pair<const char*, int> cases[] = {
      {" 0.5 ", 0},         {"-0.4 ", 0},         {" 1.5 ", 2},         {" 2.5 ", 2},
      {" 908.4 ", 908},     {" 908.5 ", 908},     {" 909 ", -9},        {" 908.6 ", -9},
      {"-1 ", -9},          {"-0.6 ", -9},        {" 1E10 ", -9},       {" 99999999999999999999 ", -9},
      {" &H7FFFFFFF ", -9}, {" 2147483648 ", -9}, {"-2147483649 ", -9},
  };
  for (const auto& [count, expected] : cases) {
    SCOPED_TRACE(count);
    Harness h;
    // Players enough for any count the table takes.
    const std::string file = RosterFile(expected > 0 ? expected : 2, count);
    WriteBytes(h.File("player.dat"), file);
    // A negative `expected` only marks a refusal; its value is never compared.
    if (expected < 0) {
      EXPECT_EQ(LoadError(h), SubscriptOutOfRange);
    } else {
      ASSERT_EQ(LoadError(h), 0);
      // For an expected 0 the file still holds two players, so the count line decides, not the
      // records after it.
      EXPECT_EQ(h.program.roster.playerCount, expected);
    }
    EXPECT_EQ(ReadBytes(h.File("player.dat")), file);  // loading writes nothing
  }
}

TEST(PlayerFileBoundaries, MegabyteTextLinesComeBackWhole) {
  Harness h;
  std::string big;
  // Commas and quotes would split or shorten the line if it were parsed as separate fields, and
  // the rising number makes a lost or repeated piece visible.
  for (int i = 0; big.size() < (1u << 20); ++i) big += "a, \"b\" " + std::to_string(i);
  const std::string file = RosterFile(2, " 2 ", big);
  WriteBytes(h.File("player.dat"), file);
  ASSERT_EQ(LoadError(h), 0);
  EXPECT_EQ(h.program.roster.playerText[2][RealName], big);
  SaveRoster(h.program);
  EXPECT_EQ(ReadBytes(h.File("player.dat")), file);
}

TEST(PlayerFileBoundaries, MissingLastLineEndLoadsAndSavesInNormalForm) {
  Harness h;
  std::string file = RosterFile(2);
  file.resize(file.size() - 2);
  WriteBytes(h.File("player.dat"), file);
  ASSERT_EQ(LoadError(h), 0);
  // The line that lost its CR LF holds this last field, 51.
  EXPECT_EQ(h.program.roster.playerStats[2][17], 2 * 17 + 17);
  SaveRoster(h.program);
  EXPECT_EQ(ReadBytes(h.File("player.dat")), file + "\r\n");
}

TEST(PlayerFileBoundaries, LineFeedsAloneAndCtrlZInsideAreInputPastEnd) {
  std::string lfOnly = RosterFile(2);
  // Erasing one character at the match removes the CR and keeps the LF; the loop ends when no pair
  // is left.
  for (size_t at; (at = lfOnly.find("\r\n")) != std::string::npos;) lfOnly.erase(at, 1);
  std::string ctrlZ = RosterFile(2);
  // The count still promises two players, but the data now stops after player 1.
  ctrlZ.insert(ctrlZ.find("Real 2"), "\x1A");
  for (const std::string& file : {lfOnly, ctrlZ}) {
    Harness h;
    WriteBytes(h.File("player.dat"), file);
    EXPECT_EQ(LoadError(h), InputPastEnd);
    EXPECT_EQ(ReadBytes(h.File("player.dat")), file);
  }
  // After the last player a Ctrl-Z is only the end of the file.
  Harness h;
  WriteBytes(h.File("player.dat"), RosterFile(2) + "\x1A" + "tail");
  ASSERT_EQ(LoadError(h), 0);
  EXPECT_EQ(h.program.roster.playerCount, 2);
}

// The message file after purging the messages to "Bob", or the error number.
std::pair<int, std::string> Purge(const std::string& messages) {
  // The bytes are read back after a failure too, so a case can check that a refused purge left the
  // file as it was.
  Harness h;
  WriteBytes(h.File("messages.dat"), messages);
  int number = 0;
  try {
    PurgePlayerMessages(h.program, {"Bob"});
  } catch (const FatalError& e) {
    number = e.number;
  }
  return {number, ReadBytes(h.File("messages.dat"))};
}

TEST(PurgeBoundaries, LongLinesLineEndsCtrlZAndCounts) {
  std::string big(1u << 20, 'x');
  big[1000] = ',';
  big[2000] = '"';
  // A fractional count is not rounded here: 1.5 drops one text line, where the player count 1.5
  // loads as 2. The literals are split after \x1A because a hex escape would also swallow the "a"
  // of "after".
  const struct {
    const char* what;
    std::string in;
    int number;
    std::string out;
  } cases[] = {
      {"1 MB lines, kept and dropped", CrLf({"Ann", "d", " 1 ", big, "Bob", "d", " 1 ", big, "end"}), 0,
       CrLf({"Ann", "d", " 1 ", big, "end"})},
      {"no line end after the last line", "keep\r\nlast", 0, "keep\r\nlast\r\n"},
      {"line feeds alone end no line: one line, kept", "Bob\nd\n 1 \nhi\n", 0, "Bob\nd\n 1 \nhi\n\r\n"},
      {"the file ends at a Ctrl-Z, as the game reads it",
       "keep\r\nBob\r\nd\r\n 1 \r\nhi\r\n\x1A"
       "after\r\nBob\r\n",
       0, "keep\r\n"},
      {"a Ctrl-Z inside a kept line ends it",
       "keep\r\nha\x1A"
       "lf\r\nmore\r\n",
       0, "keep\r\nha\r\n"},
      {"a fractional count drops its whole lines", CrLf({"Bob", "d", " 1.5 ", "gone", "kept"}), 0, CrLf({"kept"})},
      {"a negative count drops no text line", CrLf({"Bob", "d", "-3 ", "kept"}), 0, CrLf({"kept"})},
      {"a huge count runs into the end", CrLf({"keep", "Bob", "d", " 1E30 ", "a"}), InputPastEnd,
       CrLf({"keep", "Bob", "d", " 1E30 ", "a"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto [number, out] = Purge(c.in);
    EXPECT_EQ(number, c.number);
    // Comparing inside EXPECT_TRUE keeps a failure from printing megabyte strings; the sizes are
    // shown instead.
    EXPECT_TRUE(out == c.out) << out.size() << " bytes, expected " << c.out.size();
  }
}

}  // namespace
}  // namespace velk::test
