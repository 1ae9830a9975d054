/*
 * Writes the two drop files line by line. A value is known by its line number alone, so blank and
 * constant lines must keep their places, and Commit comes after the last line.
 */
#include "door/drop_files.h"

#include "base/number_text.h"
#include "recordfile/record_writer.h"

namespace velk {

// The name goes in byte for byte, control bytes included: the game reads it
// back the same way.
void WriteDorinfoDropFile(Program& p, const std::string& realName) {
  RecordWriter out(p.gameDir, DorinfoName);
  out.WriteTextLine("X");
  out.WriteTextLine("");
  out.WriteTextLine("");
  out.WriteTextLine("COM0");
  out.WriteTextLine("0 BAUD,N,8,1");
  out.WriteNumberLine(1, SingleDigits);
  out.WriteTextLine(realName);
  out.WriteTextLine("");
  out.WriteTextLine("X");
  out.WriteNumberLine(1, SingleDigits);
  out.WriteNumberLine(5, SingleDigits);
  out.WriteNumberLine(30, SingleDigits);
  out.Commit();
}

void WriteDoorSysDropFile(Program& p, const std::string& realName) {
  RecordWriter out(p.gameDir, DoorSysName);
  out.WriteTextLine("COM0:");
  for (int line = 2; line <= 9; ++line) out.WriteNumberLine(0, SingleDigits);
  out.WriteTextLine(realName);
  for (int line = 11; line <= 18; ++line) out.WriteNumberLine(0, SingleDigits);
  out.WriteNumberLine(30, SingleDigits);
  out.Commit();
}

}  // namespace velk
