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
  p.settings.lockedBaud = ToSingle(TextToNumber(answer));
}

void ToggleFossil(Program& p) {
  float& fossil = p.settings.fossilEnabled;
  fossil = fossil + 1;
  if (fossil == 2) fossil = 0;
}

bool LockedFileDue(const Program& p) {
  float baud = p.settings.lockedBaud;
  return baud > 0 || (baud == 0 && FileExists(p.gameDir, "locked.dat"));
}

void WriteLockedFile(Program& p) {
  RecordWriter out(p.gameDir, "locked.dat");
  out.WriteNumberLine(p.settings.lockedBaud, SingleDigits);
  out.WriteNumberLine(p.settings.fossilEnabled, SingleDigits);
  out.Commit();
}

}  // namespace velk
