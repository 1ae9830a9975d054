// The import's readers on arbitrary text: the first byte chooses JSON or CSV
// ('c'), the rest is the file. Nothing may crash. A file they take without a
// problem is exported again in the same form and read back: it must give the
// same players (what the import takes, the export writes as it was read).
#include "commands/player_csv.h"
#include "commands/player_json.h"
#include "fuzz_support.h"

using namespace velk;
using namespace velk::fuzz;

namespace {

bool SameRows(const std::vector<PlayerRow>& a, const std::vector<PlayerRow>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].text != b[i].text || a[i].stats != b[i].stats) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool csv = data[0] == 'c';
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  auto read = [csv](std::string_view t, ImportProblems& problems) {
    return csv ? PlayersFromCsv(t, problems) : PlayersFromJson(t, problems);
  };
  auto write = [csv](const PlayerRoster& r) { return csv ? PlayersToCsv(r) : PlayersToJson(r); };

  ImportProblems problems;
  const std::vector<PlayerRow> rows = read(text, problems);
  if (!problems.Empty()) return 0;
  Check(rows.size() <= static_cast<size_t>(MaxPlayers), "more players than a roster holds were taken");
  for (const PlayerRow& row : rows)
    for (const std::string& field : row.text)
      Check(field.find_first_of("\r\x1a") == std::string::npos, "a text holding a CR or a Ctrl-Z was taken");

  const std::string exported = write(RosterOf(rows));
  ImportProblems again;
  const std::vector<PlayerRow> back = read(exported, again);
  Check(again.Empty(), "the export of a good file is refused: " + (again.Empty() ? std::string() : again.Shown()[0]));
  Check(SameRows(rows, back), "the export of a good file reads back as other players");
  return 0;
}
