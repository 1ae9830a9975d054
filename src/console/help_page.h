#pragma once
// The help of a screen: its keys, one a row, drawn in the colours of the
// screen's own menu lines. Any key puts the screen back exactly as it was.
#include <span>
#include <string_view>

#include "console/console.h"

namespace velk {

struct HelpEntry {
  const char* keys;  // as the operator presses them: "Left, Right", "/"
  const char* text;
};

// Shows the page titled `title` (its leading blanks part of it), waits for
// one key, which does nothing else, and restores the screen, cursor and
// colour that were there before.
void ShowHelp(Console& c, std::string_view title, std::span<const HelpEntry> entries);

}  // namespace velk
