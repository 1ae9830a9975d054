// The score bulletin of `export players --format text|ansi`: its bytes for a
// small roster, and what a code page 437 client shows of the ANSI one.
#include <gtest/gtest.h>
#include <vterm.h>

#include <memory>
#include <sstream>

#include "base/fatal_error.h"
#include "command_fixture.h"
#include "console/cp437.h"
#include "console/terminal_text.h"

namespace velk::test {
namespace {

// Seven players: a tie, a dead one, a computer player and one the game hides
// (both left out), CP437 glyphs and control bytes in aliases, an alias too
// long for its column, a negative value.
struct BulletinHarness : CommandHarness {
  BulletinHarness() {
    const struct {
      const char* alias;
      int32_t experience, strength, owies, flags;
    } players[] = {
        {"Thornwick", 1520, 18, 5, 0},
        {"Ren\x82"
         "e \x01",
         48210, 44, 0, 0},
        {"Bog Wight", 99999, 30, 0, 0},
        {"Quietus", 70000, 12, 0, BrowseHidden | InInn},
        {"Grimble", 1520, 6, 100, 0},
        {"\x1b[2JXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX", 5, 55, 0, 0},
        {"Last", -3, 1, 0, 0},
    };
    PlayerRoster& r = program.roster;
    r.Reset(7);
    for (int p = 1; p <= 7; ++p) {
      const auto& player = players[p - 1];
      r.playerText[p][RealName] = "Real " + std::to_string(p);
      r.playerText[p][Alias] = player.alias;
      r.playerStats[p][Experience] = player.experience;
      r.playerStats[p][Strength] = player.strength;
      r.playerStats[p][MaxOwies] = 100;
      r.playerStats[p][Owies] = player.owies;
      r.playerStats[p][StatusFlags] = player.flags;
    }
    SaveRoster(program);
    WriteBytes(File("compplay.dat"), "Bog Wight\r\nMarsh Hag\r\nOld Crook\r\n");
  }

  std::string Bulletin(BulletinStyle style, int top = DefaultBulletinTop, const char* by = "Experience") {
    out.str("");
    EXPECT_EQ(BulletinCommand(base, style, top, *BulletinFieldNamed(by), out), 0);
    return out.str();
  }
};

const std::string Rule =
    "  \xC4\xC4\xC4\xC4  " + std::string(50, '\xC4') + "  " + std::string(13, '\xC4') + "  \xC4\xC4\xC4\xC4\r\n";

TEST(Bulletin, PlainTextByteForByte) {
  BulletinHarness h;
  EXPECT_EQ(h.Bulletin(BulletinStyle::Text),
            "                  The top players of Velkmoor, by experience\r\n"
            "\r\n"
            "  Rank  Alias                                                  Experience\r\n" +
                Rule +
                "     1  Ren\x82"
                "e ?                                                     48210\r\n"
                "     2  Thornwick                                                    1520\r\n"
                "     2  Grimble                                                      1520  Dead\r\n"
                "     4  ?[2JXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX              5\r\n"
                "     5  Last                                                           -3\r\n");
}

TEST(Bulletin, AnsiByteForByte) {
  BulletinHarness h;
  EXPECT_EQ(h.Bulletin(BulletinStyle::Ansi, 3),
            "\x1b[0;1;35m                  The top players of Velkmoor, by experience\r\n"
            "\r\n"
            "\x1b[0;36m  Rank  Alias                                                  Experience\r\n"
            "\x1b[0;34m" +
                Rule +
                "\x1b[0;1;37m     1  \x1b[0;1;36mRen\x82"
                "e ?                                           "
                "\x1b[0;1;37m          48210\r\n"
                "     2  \x1b[0;1;36mThornwick                                         \x1b[0;1;37m           1520\r\n"
                "     2  \x1b[0;1;36mGrimble                                           \x1b[0;1;37m           1520  "
                "\x1b[0;1;31mDead\r\n"
                "\x1b[0m");
}

// Rank and alias of each player row.
std::vector<std::string> RanksAndAliases(const std::string& bulletin) {
  std::vector<std::string> rows;
  std::istringstream lines(bulletin);
  std::string line;
  for (int n = 1; std::getline(lines, line); ++n) {
    if (n <= 4) continue;
    auto trimmed = [&](size_t from, size_t width) {
      std::string part = line.substr(from, width);
      part.erase(0, part.find_first_not_of(' '));
      return part.erase(part.find_last_not_of(" \r") + 1);
    };
    rows.push_back(trimmed(2, 4) + " " + trimmed(8, 50));
  }
  return rows;
}

TEST(Bulletin, TopAndField) {
  const std::string longAlias = "?[2JXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX";
  const struct {
    const char* by;
    int top;
    const char* title;
    std::vector<std::string> rows;
  } cases[] = {
      {"Experience",
       2,
       "by experience",
       {"1 Ren\x82"
        "e ?",
        "2 Thornwick", "2 Grimble"}},  // a tie at the cut is listed whole
      {"Experience",
       1,
       "by experience",
       {"1 Ren\x82"
        "e ?"}},  // no tie at the cut: no more
      {"OWIES",
       3,
       "by owies",
       {"1 Grimble", "2 Thornwick",
        "3 Ren\x82"
        "e ?",
        "3 " + longAlias, "3 Last"}},
      {"strength",
       3,
       "by strength",
       {"1 " + longAlias,
        "2 Ren\x82"
        "e ?",
        "3 Thornwick"}},
      {"OWIES",
       10,
       "by owies",
       {"1 Grimble", "2 Thornwick",
        "3 Ren\x82"
        "e ?",
        "3 " + longAlias, "3 Last"}},
      {"PlayerFights",
       10,
       "by player fights",
       {"1 Thornwick",
        "1 Ren\x82"
        "e ?",
        "1 Grimble", "1 " + longAlias, "1 Last"}},
  };
  for (const auto& c : cases) {
    BulletinHarness h;
    const std::string bulletin = h.Bulletin(BulletinStyle::Text, c.top, c.by);
    EXPECT_EQ(RanksAndAliases(bulletin), c.rows) << c.by;
    EXPECT_EQ(bulletin.substr(0, bulletin.find('\r')).substr(bulletin.find(", by ") + 2), c.title) << c.by;
  }
}

TEST(Bulletin, NoPlayersToShowAndNoPlayerFile) {
  BulletinHarness h;
  WriteBytes(h.File("player.dat"), " 0 \r\n");
  const std::string bulletin = h.Bulletin(BulletinStyle::Text);
  EXPECT_EQ(bulletin.substr(bulletin.find(Rule) + Rule.size()), "  No players to show.\r\n");
  fs::remove(h.File("player.dat"));
  EXPECT_THROW(h.Bulletin(BulletinStyle::Text), FatalError);
}

// A code page 437 client: the text bytes as the code page shows them; the
// only controls CR, LF and the ANSI.SYS colour sequences (SGR of 0, 1 and
// 30-37). Anything else fails the test.
class Cp437Client {
 public:
  Cp437Client() : vt_(vterm_new(25, 80), vterm_free) {
    vterm_set_utf8(vt_.get(), 1);
    screen_ = vterm_obtain_screen(vt_.get());
    vterm_screen_reset(screen_, 1);
  }

  void Feed(const std::string& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) {
      const unsigned char b = static_cast<unsigned char>(bytes[i]);
      if (b == 0x1B) {
        const size_t end = bytes.find('m', i);
        ASSERT_NE(end, std::string::npos) << "a sequence other than SGR at " << i;
        const std::string params = bytes.substr(i + 2, end - i - 2);
        ASSERT_EQ(bytes[i + 1], '[') << i;
        std::istringstream each(params);
        for (std::string p; std::getline(each, p, ';');) {
          const int n = std::stoi(p);
          ASSERT_TRUE(n == 0 || n == 1 || (n >= 30 && n <= 37)) << "SGR " << n << " at " << i;
        }
        Write(bytes.substr(i, end - i + 1));
        i = end;
      } else if (b < 0x20 || b == 0x7F) {
        ASSERT_TRUE(b == '\r' || b == '\n') << "control byte " << int(b) << " at " << i;
        Write(std::string(1, static_cast<char>(b)));
      } else {
        Write(Utf8Of(Cp437ToUnicode(b)));
      }
    }
  }

  VTermScreenCell Cell(int row, int column) const {
    VTermScreenCell cell;
    vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
    return cell;
  }

  std::string RowText(int row) const {
    std::string text;
    for (int c = 0; c < 80; ++c) {
      const char32_t ch = Cell(row, c).chars[0];
      text += Utf8Of(ch == 0 ? U' ' : ch);
    }
    return text.erase(text.find_last_not_of(' ') + 1);
  }

  // The DOS colour of a cell: the ANSI index back in DOS order, bold as
  // bright.
  int DosColor(int row, int column) const {
    constexpr int DosOrder[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    const VTermScreenCell cell = Cell(row, column);
    return DosOrder[cell.fg.indexed.idx & 7] + (cell.attrs.bold ? 8 : 0);
  }

  VTermPos Cursor() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_.get()), &pos);
    return pos;
  }

 private:
  void Write(const std::string& bytes) { vterm_input_write(vt_.get(), bytes.data(), bytes.size()); }
  std::unique_ptr<VTerm, void (*)(VTerm*)> vt_;
  VTermScreen* screen_;
};

TEST(Bulletin, AnsiShowsInACp437ClientAsThePlainText) {
  BulletinHarness h;
  const std::string text = h.Bulletin(BulletinStyle::Text);
  Cp437Client client;
  client.Feed(h.Bulletin(BulletinStyle::Ansi));
  // Row by row the same glyphs as the plain text, one line a row: no line
  // reaches the 80th column, where a DOS client would wrap at once.
  std::istringstream lines(text);
  std::string line;
  int row = 0;
  for (; std::getline(lines, line); ++row) {
    line.pop_back();  // the CR
    EXPECT_EQ(client.RowText(row), Cp437TextToUtf8(line)) << "row " << row;
    EXPECT_EQ(client.Cell(row, 79).chars[0], 0u) << "row " << row;
  }
  EXPECT_EQ(row, 9);
  EXPECT_EQ(client.Cursor().row, 9);
  EXPECT_EQ(client.Cursor().col, 0);
  const struct {
    int row, column, color;
    const char* what;
  } colours[] = {
      {0, 18, 13, "title"}, {2, 2, 3, "heading"}, {3, 2, 1, "rule"},   {4, 5, 15, "rank"},
      {4, 8, 11, "alias"},  {4, 72, 15, "value"}, {6, 75, 12, "Dead"},
  };
  for (const auto& c : colours) EXPECT_EQ(client.DosColor(c.row, c.column), c.color) << c.what;
  EXPECT_EQ(client.RowText(6).substr(75), "Dead");
}

}  // namespace
}  // namespace velk::test
