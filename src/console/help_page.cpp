/*
 * Draws help over the caller's screen, then puts back a saved copy after one key.
 */
#include "console/help_page.h"

#include <string>

namespace velk {

namespace {

constexpr size_t KeyColumnWidth = 14;

}  // namespace

void ShowHelp(Console& c, std::string_view title, std::span<const HelpEntry> entries) {
  const Screen before = c.screen;
  c.BeginScreen(title);
  c.NewLine();
  c.NewLine();
  for (const HelpEntry& entry : entries) {
    std::string keys = std::string("  ") + entry.keys;
    // Pads or cuts: "Left, Right" plus indent is 13, leaving one blank; over 12 characters, keys
    // lose their end.
    keys.resize(KeyColumnWidth, ' ');
    c.SetColor(11);
    c.PrintText(keys);
    c.SetColor(3);
    c.PrintText(entry.text);
    c.NewLine();
  }
  c.NewLine();
  c.SetColor(13);
  c.PrintText("    Press any key to go back.");
  c.NewLine();
  c.WaitKey();
  // Changes memory only; the display keeps the help until the next Present.
  c.screen = before;
}

}  // namespace velk
