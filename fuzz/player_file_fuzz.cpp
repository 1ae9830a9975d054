// LoadRoster on arbitrary bytes as player.dat. A file it refuses stops with
// error 62 (too short) or 9 (a count outside 0..908) only. A file it reads
// is saved, loaded and saved again: the second load must give the same
// roster as the first and the second save the same bytes as the first, and
// no temporary file may be left behind.
#include "fuzz_support.h"
#include "roster/player_file.h"

using namespace velk;
using namespace velk::fuzz;

namespace {

bool SameRoster(const PlayerRoster& a, const PlayerRoster& b) {
  if (a.playerCount != b.playerCount) return false;
  for (int player = 1; player <= a.playerCount; ++player) {
    for (int field = 1; field <= PlayerTextFields; ++field)
      if (a.playerText[player][field] != b.playerText[player][field]) return false;
    for (int field = 1; field <= PlayerStatFields; ++field)
      if (a.playerStats[player][field] != b.playerStats[player][field]) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path& dir = ScratchDir();
  const fs::path file = dir / "player.dat";
  const std::string input(reinterpret_cast<const char*>(data), size);
  WriteFile(file, input);

  Session first(dir);
  try {
    LoadRoster(first.program);
  } catch (const FatalError& e) {
    CheckErrorNumber(e, {InputPastEnd, SubscriptOutOfRange});
    Check(ReadFile(file) == input, "a refused player.dat was changed");
    return 0;
  }
  const PlayerRoster& r = first.program.roster;
  Check(r.playerCount >= 0 && r.playerCount <= MaxPlayers, "player count outside 0..908");

  SaveRoster(first.program);
  const std::string written = ReadFile(file);
  Check(DirNames(dir) == std::vector<std::string>{"player.dat"}, "left behind: " + Joined(DirNames(dir)));

  Session second(dir);
  try {
    LoadRoster(second.program);
  } catch (const FatalError& e) {
    Finding("the saved player.dat does not load: error " + std::to_string(e.number));
  }
  Check(SameRoster(r, second.program.roster), "the saved player.dat loads as a different roster");
  SaveRoster(second.program);
  Check(ReadFile(file) == written, "saving the loaded roster again gives other bytes");
  return 0;
}
