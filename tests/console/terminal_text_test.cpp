/*
 * Checks that text from outside is made harmless to print, by comparing EscapedForTerminal's
 * result with a table for a UTF-8 terminal and for a narrow one. Bytes that may not go out appear
 * as \x and two hex digits. Valid UTF-8 stays as it is only when the second argument is true.
 */
#include "console/terminal_text.h"

#include <gtest/gtest.h>

namespace velk {
namespace {

TEST(EscapedForTerminal, NoControlOrInvalidByteReachesTheTerminal) {
  const struct {
    std::string in;
    std::string utf8, narrow;
  } cases[] = {
      {"/srv/velk/player.dat", "/srv/velk/player.dat", "/srv/velk/player.dat"},
      {"a\x1b]0;owned\x07z", "a\\x1b]0;owned\\x07z", "a\\x1b]0;owned\\x07z"},  // a title change
      {"\x1b[5n", "\\x1b[5n", "\\x1b[5n"},                                     // a status query
      {"tab\tnl\ncr\rdel\x7f", "tab\\x09nl\\x0acr\\x0ddel\\x7f", "tab\\x09nl\\x0acr\\x0ddel\\x7f"},
      {"back\\slash", "back\\\\slash", "back\\\\slash"},  // so \x1b typed as text differs
      {"m\xc3\xbcll \xe2\x98\xba", "m\xc3\xbcll \xe2\x98\xba", "m\\xc3\\xbcll \\xe2\\x98\\xba"},
      {"csi \xc2\x9b"
       "5n",
       "csi \\xc2\\x9b5n", "csi \\xc2\\x9b5n"},  // a C1 control in UTF-8
      {"raw \x9b", "raw \\x9b", "raw \\x9b"},
      {"cut \xe2\x98", "cut \\xe2\\x98", "cut \\xe2\\x98"},
      {"long \xc0\xaf surrogate \xed\xa0\x80", "long \\xc0\\xaf surrogate \\xed\\xa0\\x80",
       "long \\xc0\\xaf surrogate \\xed\\xa0\\x80"},
      {std::string("nul\0end", 7), "nul\\x00end", "nul\\x00end"},
  };
  // Both modes run on each input: the bytes c3 bc stay a letter in the first and become \xc3\xbc
  // in the second, while ESC is escaped in both.
  for (const auto& c : cases) {
    EXPECT_EQ(EscapedForTerminal(c.in, true), c.utf8) << c.utf8;
    EXPECT_EQ(EscapedForTerminal(c.in, false), c.narrow) << c.narrow;
  }
}

}  // namespace
}  // namespace velk
