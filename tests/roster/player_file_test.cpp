/*
 * Loads and saves player.dat and compares the bytes. The file holds a count line, then four text
 * lines and seventeen numbers for each player. Loading accepts loosely written numbers, while
 * saving writes them in one fixed form, so only a file already in that form comes back unchanged.
 */
#include <gtest/gtest.h>

#include "base/fatal_error.h"
#include "roster/player_file.h"
#include "support/test_support.h"

namespace velk::test {
namespace {

// The caller gives the numbers with their blanks, so malformed ones can be passed as well.
std::string PlayerLines(std::string_view real, std::string_view alias, std::initializer_list<std::string_view> stats) {
  std::string bytes = CrLf({real, alias, "Weapon", "Armour"});
  for (auto s : stats) bytes += std::string(s) + "\r\n";
  return bytes;
}

// In saved form a number has a blank or a minus sign in front and a blank behind. The first name
// has outer blanks, a comma and quotes to show that text lines are taken whole.
const std::string TwoPlayers =
    " 2 \r\n" +
    PlayerLines(" Real, \"One\" ", "Alias",
                {" 1 ", " 10000000 ", "-12 ", " 2147483647 ", "-2147483648 ", " 6 ", " 7 ", " 8 ", " 9 ", " 10 ",
                 " 11 ", " 12 ", " 13 ", " 14 ", " 47 ", " 16 ", " 3 "}) +
    PlayerLines("Two", "",
                {" 0 ", " 0 ", " 0 ", " 0 ", " 0 ", " 0 ", " 0 ", " 0 ", " 0 ", " 0 ", " 0 ", " 0 ", " 0 ", " 0 ",
                 " 0 ", " 0 ", " 0 "});

TEST(PlayerFile, EmptyFileCreatedLoadedAndSaved) {
  Harness h;
  CreateEmptyPlayerFile(h.program);
  EXPECT_EQ(ReadBytes(h.File("player.dat")), " 0 \r\n");
  LoadRoster(h.program);
  EXPECT_EQ(h.program.roster.playerCount, 0);
  // Row 0 and one extra row exist even without players.
  ASSERT_EQ(h.program.roster.playerText.size(), 2u);
  ASSERT_EQ(h.program.roster.playerStats.size(), 2u);
  SaveRoster(h.program);
  EXPECT_EQ(ReadBytes(h.File("player.dat")), " 0 \r\n");
}

TEST(PlayerFile, RoundTripIsByteExact) {
  Harness h;
  WriteBytes(h.File("player.dat"), TwoPlayers);
  LoadRoster(h.program);
  const PlayerRoster& r = h.program.roster;
  EXPECT_EQ(r.playerText[1][RealName], " Real, \"One\" ");
  EXPECT_EQ(r.playerStats[1][Experience], 10000000);
  EXPECT_EQ(r.playerStats[1][3], -12);
  EXPECT_EQ(r.playerStats[1][5], -2147483647 - 1);
  EXPECT_EQ(r.playerText[3][RealName], "");  // the extra row stays empty
  SaveRoster(h.program);
  EXPECT_EQ(ReadBytes(h.File("player.dat")), TwoPlayers);
}

// Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. Empty or unreadable
// lines count as 0, and values out of range stop at the nearest limit.
TEST(PlayerFile, NumbersAreNormalisedRoundedAndClamped) {
  Harness h;
  WriteBytes(h.File("player.dat"),
             " 1 \r\n" + PlayerLines("R", "A",
                                     {"2.5", "3.5", "-2.5", "+7", "007", "1E3", "", "abc", "9999999999", "-9999999999",
                                      " 1 ", " 1 ", " 1 ", " 1 ", " 1 ", " 1 ", " 1 "}));
  LoadRoster(h.program);
  const auto& s = h.program.roster.playerStats[1];
  const int32_t expected[] = {2, 4, -2, 7, 7, 1000, 0, 0, 2147483647, -2147483647 - 1};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(s[i + 1], expected[i]) << "field " << i + 1;
  SaveRoster(h.program);
  std::string saved = ReadBytes(h.File("player.dat"));
  EXPECT_NE(
      saved.find("\r\n 2 \r\n 4 \r\n-2 \r\n 7 \r\n 7 \r\n 1000 \r\n 0 \r\n 0 \r\n 2147483647 \r\n-2147483648 \r\n"),
      std::string::npos);
}

}  // namespace
}  // namespace velk::test
