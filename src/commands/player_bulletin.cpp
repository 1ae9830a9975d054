#include "commands/player_bulletin.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "console/charset.h"
#include "roster/hidden_player.h"

namespace velk {

namespace {

constexpr int Width = 79;
constexpr int RankWidth = 4;
constexpr int AliasWidth = 50;
constexpr int ValueWidth = 13;
constexpr int DeadWidth = 4;
constexpr char Rule = '\xC4';  // ─

// DOS colours, as in the editor's screens.
constexpr int TitleColor = 13, HeadingColor = 3, RuleColor = 1, RankColor = 15, AliasColor = 11, ValueColor = 15,
              DeadColor = 12;

struct Segment {
  int color;
  std::string text;
};
using Line = std::vector<Segment>;

std::string Padded(std::string text, int width) {
  text.resize(static_cast<size_t>(width), ' ');
  return text;
}

std::string RightAligned(const std::string& text, int width) {
  return std::string(static_cast<size_t>(std::max(0, width - static_cast<int>(text.size()))), ' ') + text;
}

// An alias's bytes as a CP437 client shows them; the control bytes, which
// such a client would act on (an escape could take over its screen), as "?".
std::string ShownAlias(const std::string& alias) {
  static const Charset Cp437 = Cp437Charset();
  std::string shown;
  for (unsigned char byte : alias) {
    const std::string& glyph = Cp437.glyphs[byte].text;
    shown += glyph.empty() ? "?" : glyph;
  }
  return Padded(shown, AliasWidth);
}

std::string Lower(std::string text) {
  for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return text;
}

Line TitleLine(const BulletinField& by) {
  const std::string title = std::string("The top players of Velkmoor, by ") + Lower(by.heading);
  return {{TitleColor, std::string(static_cast<size_t>((Width - static_cast<int>(title.size())) / 2), ' ') + title}};
}

Line HeadingLine(const BulletinField& by) {
  return {{HeadingColor, "  " + RightAligned("Rank", RankWidth) + "  " + Padded("Alias", AliasWidth) + "  " +
                             RightAligned(by.heading, ValueWidth)}};
}

Line RuleLine() {
  auto rule = [](int width) { return std::string(static_cast<size_t>(width), Rule); };
  return {
      {RuleColor, "  " + rule(RankWidth) + "  " + rule(AliasWidth) + "  " + rule(ValueWidth) + "  " + rule(DeadWidth)}};
}

Line PlayerLine(const PlayerRoster& r, int player, int rank, const BulletinField& by) {
  return {{RankColor, "  " + RightAligned(std::to_string(rank), RankWidth) + "  "},
          {AliasColor, ShownAlias(r.playerText[player][Alias])},
          {ValueColor, "  " + RightAligned(std::to_string(r.playerStats[player][by.field]), ValueWidth) + "  "},
          {DeadColor, r.IsDead(player) ? "Dead" : ""}};
}

// The players shown, best first: equal values keep roster order.
std::vector<int> Ranked(const PlayerRoster& r, const Settings& s, const BulletinField& by) {
  std::vector<int> players;
  for (int player = 1; player <= r.playerCount; ++player)
    if (!HiddenPlayer(r, player, s)) players.push_back(player);
  std::stable_sort(players.begin(), players.end(),
                   [&](int a, int b) { return r.playerStats[a][by.field] > r.playerStats[b][by.field]; });
  return players;
}

std::string Sgr(int color) {
  constexpr char AnsiOrder[] = "04261537";  // DOS colour order to ANSI's
  return std::string("\x1b[0;") + ((color & 8) != 0 ? "1;" : "") + "3" + AnsiOrder[color & 7] + "m";
}

// The line with its trailing blanks dropped, CR LF at the end; colours
// only where they change, `color` being the one in force.
std::string Render(Line line, BulletinStyle style, int& color) {
  while (!line.empty()) {
    std::string& text = line.back().text;
    text.erase(text.find_last_not_of(' ') + 1);
    if (!text.empty()) break;
    line.pop_back();
  }
  std::string out;
  for (const Segment& segment : line) {
    if (style == BulletinStyle::Ansi && segment.color != color) {
      out += Sgr(segment.color);
      color = segment.color;
    }
    out += segment.text;
  }
  return out + "\r\n";
}

}  // namespace

std::span<const BulletinField> BulletinFields() {
  static const std::vector<BulletinField> ranked = [] {
    std::vector<BulletinField> fields;
    for (const PlayerField& field : PlayerFields())
      if (field.heading != nullptr) fields.push_back(field);
    return fields;
  }();
  return ranked;
}

const BulletinField* BulletinFieldNamed(std::string_view name) {
  for (const BulletinField& field : BulletinFields())
    if (Lower(field.name) == Lower(std::string(name))) return &field;
  return nullptr;
}

std::string PlayerBulletin(const PlayerRoster& r, const Settings& s, BulletinStyle style, int top,
                           const BulletinField& by) {
  std::vector<Line> lines = {TitleLine(by), {}, HeadingLine(by), RuleLine()};
  const std::vector<int> players = Ranked(r, s, by);
  // Equal values share the rank of the first of them, and the list ends
  // after rank `top`: a tie at the cut is shown whole.
  int rank = 0;
  size_t shown = 0;
  for (; shown < players.size(); ++shown) {
    const int player = players[shown];
    if (shown == 0 || r.playerStats[player][by.field] != r.playerStats[players[shown - 1]][by.field])
      rank = static_cast<int>(shown) + 1;
    if (rank > top) break;
    lines.push_back(PlayerLine(r, player, rank, by));
  }
  if (shown == 0) lines.push_back({{HeadingColor, "  No players to show."}});

  // Each colour is set whole (from 0, as ANSI.SYS has no way to turn bright
  // off alone), so whatever the BBS left set does not show; the plain
  // attribute is left for what follows.
  int color = -1;
  std::string out;
  for (const Line& line : lines) out += Render(line, style, color);
  if (style == BulletinStyle::Ansi) out += "\x1b[0m";
  return out;
}

}  // namespace velk
