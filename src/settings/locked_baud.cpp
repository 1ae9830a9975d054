#include "settings/locked_baud.h"

#include "base/number_text.h"

namespace velk {

void AskLockedBaud(Program& p) {
  Console& c = p.console;
  c.NewLine();
  c.SetColor(13);
  std::string answer = c.PromptLine("Enter locked baud rate: ");
  p.settings.lockedBaud = ToSingle(TextToNumber(answer));
}

void ToggleFossil(Program& p) {
  float& fossil = p.settings.fossilEnabled;
  fossil = fossil + 1;
  if (fossil == 2) fossil = 0;
}

}  // namespace velk
