#include "roster/player_list.h"

#include <algorithm>
#include <string>

#include "base/number_text.h"
#include "console/help_page.h"
#include "roster/player_navigation.h"

namespace velk {

namespace {

// Rows 5-22 list the players; the help line stands on row 23, so questions
// fall on row 24 and their answers on row 25, all inside 24 rows once the
// empty row 1 is left out.
constexpr int ListRows = 18;
constexpr int NameWidth = 20;

constexpr const char* ListTitle = "                    Velkmoor Player List";

constexpr HelpEntry ListHelp[] = {
    {"Up, Down", "previous / next player"},
    {"PgUp, PgDn", "a page of players back / on"},
    {"Home, End", "first / last player"},
    {"/", "find a player by alias or real name (nothing typed: find again)"},
    {"Enter", "edit the marked player"},
    {"Q, Esc", "back to the player shown before"},
    {"F1, ?", "this help"},
};

std::string Fitted(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

std::string RightAligned(const std::string& text, size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// Number, alias, real name and experience: the part of a row in one colour.
std::string RowText(const std::string& number, const std::string& alias, const std::string& realName,
                    const std::string& experience) {
  return RightAligned(number, 4) + "  " + Fitted(alias, NameWidth) + " " + Fitted(realName, NameWidth) + " " +
         RightAligned(experience, 13);
}

void DrawPlayerRow(Program& p, int player, bool chosen) {
  Console& c = p.console;
  const PlayerRoster& r = p.roster;
  const auto& text = r.playerText[player];
  c.SetColor(15);
  c.PrintText(chosen ? ">" : " ");
  c.SetColor(chosen ? 15 : 3);
  c.PrintText(RowText(std::to_string(player), text[Alias], text[RealName],
                      NumberText(r.playerStats[player][Experience], StatDigits)));
  c.SetColor(12);
  c.PrintText(r.IsDead(player) ? "Dead " : "     ");
  c.SetColor(chosen ? 15 : 3);
  c.PrintText((r.playerStats[player][StatusFlags] & InInn) != 0 ? "Inn " : "    ");
  c.PrintText(HiddenFromBrowsing(p, player) ? "Hidden" : "");
  c.NewLine();
}

// The first row shown: `top` moved as little as needed to show `chosen`,
// and the page kept full where the roster allows.
int Scrolled(int top, int chosen, int count) {
  top = std::min(top, chosen);
  top = std::max(top, chosen - ListRows + 1);
  return std::clamp(top, 1, std::max(1, count - ListRows + 1));
}

}  // namespace

void DrawPlayerList(Program& p, int chosen, int top) {
  Console& c = p.console;
  const PlayerRoster& r = p.roster;
  c.BeginScreen(ListTitle);
  c.NewLine();
  c.SetColor(3);
  c.PrintText(" " + RowText("#", "Alias", "Real name", "Experience ") + "Dead Inn Hidden");
  c.NewLine();
  const int last = std::min(r.playerCount, top + ListRows - 1);
  for (int player = top; player <= last; ++player) DrawPlayerRow(p, player, player == chosen);
  if (r.playerCount < 1) {
    c.SetColor(7);
    c.PrintText("     There are no players.");
  }
  c.MoveCursor(5 + ListRows, 1);
  c.SetColor(13);
  c.PrintText("    Arrows, PgUp, PgDn, Home, End move.  / Find  Enter Edit  Q Back  F1 Help");
  c.NewLine();
}

int ChooseFromPlayerList(Program& p) {
  Console& c = p.console;
  const PlayerRoster& r = p.roster;
  int chosen = std::clamp(r.currentPlayer, 1, std::max(1, r.playerCount));
  int top = Scrolled(chosen - ListRows / 2, chosen, r.playerCount);
  for (;;) {
    DrawPlayerList(p, chosen, top);
    const std::string key = c.WaitKey();
    if (IsHelpKey(key)) {
      ShowHelp(c, std::string(ListTitle) + " Help", ListHelp);
      continue;
    }
    if (IsKey(key, EnterKey)) return r.playerCount > 0 ? chosen : 0;
    if (key == "Q" || IsKey(key, EscKey)) return 0;
    const Arrow arrow = ArrowOf(key);
    const PageKey page = PageKeyOf(key);
    if (arrow == Arrow::Up || arrow == Arrow::Down) {
      chosen = std::clamp(chosen + (arrow == Arrow::Up ? -1 : 1), 1, std::max(1, r.playerCount));
    } else if (page != PageKey::None) {
      const int target = PageTarget(r, chosen, page, ListRows);
      // A page key moves the view with the mark, so the mark keeps its row.
      top += target - chosen;
      chosen = target;
    } else if (key == "/") {
      chosen = FindFromPrompt(p, chosen);
    }
    top = Scrolled(top, chosen, r.playerCount);
  }
}

}  // namespace velk
