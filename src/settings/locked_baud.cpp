#include "settings/locked_baud.h"

#include "recordfile/file_system.h"
#include "recordfile/number_text.h"
#include "recordfile/record_writer.h"

namespace velk {

void AskLockedBaud(Program& p) {
  Console& c = p.console;
  c.NewLine();
  c.SetColor(13);
  std::string answer = c.PromptLine("Enter locked baud rate: ");
  p.settings.lockedBaud = static_cast<float>(TextToNumber(answer));
}

void ToggleFossil(Program& p) {
  float& fossil = p.settings.fossilEnabled;
  fossil = fossil + 1;
  if (fossil == 2) fossil = 0;
}

void WriteLockedFile(Program& p) {
  float baud = p.settings.lockedBaud;
  bool write = baud > 0 || (baud == 0 && FileExists(p.gameDir, "locked.dat"));
  if (!write) return;
  RecordWriter out(p.gameDir, "locked.dat");
  out.WriteNumberLine(baud, SingleDigits);
  out.WriteNumberLine(p.settings.fossilEnabled, SingleDigits);
  out.Commit();
}

}  // namespace velk
