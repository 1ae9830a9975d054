#pragma once
// The commands' rig: a scratch game directory, the command's output and
// complaints as text, and rosters whose texts hold every byte a text line of
// the player file can hold.
#include <clocale>
#include <sstream>
#include <string>

#include "commands/commands.h"
#include "roster/player_file.h"
#include "support/test_support.h"

namespace velk::test {

struct CommandHarness : Harness {
  // Run as in a UTF-8 terminal: the complaints show UTF-8 as it is.
  CommandHarness() : savedLocale(std::setlocale(LC_CTYPE, nullptr)) { std::setlocale(LC_CTYPE, "C.UTF-8"); }
  ~CommandHarness() { std::setlocale(LC_CTYPE, savedLocale.c_str()); }
  std::string savedLocale;
  std::ostringstream out, err;
  std::istringstream in;
  Platform platform{[] { return std::string(TestToday); }};

  // `count` players; text field f of player p cycles through the bytes a
  // line can hold (all but CR and Ctrl-Z, byte 0 and line feed included);
  // the statistics run through the whole 32-bit range.
  void WriteRoster(int count) {
    PlayerRoster& r = program.roster;
    r.Reset(count);
    int byte = 0;
    for (int p = 1; p <= count; ++p) {
      for (int f = 1; f <= PlayerTextFields; ++f) {
        std::string text;
        for (int i = 0; i < 6 + (p + f) % 9; ++i) {
          do byte = (byte + 1) % 256;
          while (byte == '\r' || byte == 0x1A);
          text += static_cast<char>(byte);
        }
        r.playerText[p][f] = text;
      }
      for (int f = 1; f <= PlayerStatFields; ++f) {
        const int64_t spread = (static_cast<int64_t>(p) * 2654435761LL + f * 40503LL) % 4294967296LL;
        r.playerStats[p][f] = static_cast<int32_t>(spread - 2147483648LL);
      }
    }
    r.playerStats[1][Experience] = INT32_MIN;
    r.playerStats[1][BankPebbles] = INT32_MAX;
    r.playerStats[1][Strength] = 0;
    SaveRoster(program);
  }

  int Export(ExportedData what, DataFormat format) {
    out.str("");
    return ExportCommand(base, what, format, out);
  }
  int Import(const std::string& text, DataFormat format) {
    WriteBytes(File("import.txt"), text);
    out.str("");
    err.str("");
    return ImportPlayersCommand(base, File("import.txt"), format, platform, in, out, err);
  }
};

}  // namespace velk::test
