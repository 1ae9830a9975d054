#include "save_path_table.h"

#include <unistd.h>

#include <array>
#include <set>

#include <nlohmann/json.hpp>

#include "changelog/change_log.h"
#include "door/batch_wizard.h"
#include "door/drop_files.h"
#include "monsters/monster_file.h"
#include "monsters/monster_fixture.h"
#include "reset/complete_reset.h"
#include "roster/message_file.h"
#include "roster/play_as.h"
#include "roster/player_file.h"
#include "save/save.h"
#include "settings/fights_file.h"
#include "settings/locked_file.h"
#include "shell/startup.h"

namespace velk::test {

namespace fs = std::filesystem;

// Searching backwards from position 0 can match at the start alone, so both tests are prefix
// tests. The first also accepts names that continue after the log's name, the second a hidden name
// with a dot on each side. The path is relative to the game directory, so a log inside a subfolder
// such as bbs does not match.
bool IsChangeLogName(const std::string& relativePath) {
  return relativePath.rfind(ChangeLogName, 0) == 0 ||
         relativePath.rfind(std::string(".") + ChangeLogName + ".", 0) == 0;
}

Snapshot TakeSnapshot(const fs::path& dir) {
  Snapshot s;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    const std::string name = fs::relative(entry.path(), dir).string();
    // Directories are skipped, so an empty folder leaves no trace in a snapshot, while a file
    // below one is keyed with its folder, as in bbs/velk2.bat.
    if (entry.is_regular_file() && !IsChangeLogName(name)) s[name] = ReadBytes(entry.path());
  }
  return s;
}

std::string ChangeLogProblem(const fs::path& dir) {
  if (!fs::exists(dir / ChangeLogName)) return "";
  const std::string log = ReadBytes(dir / ChangeLogName);
  // An empty log passes. The newline required at the end of any other log is also what lets the
  // loop below find an end for each line without testing for npos.
  if (!log.empty() && log.back() != '\n') return "the change log ends in a torn record";
  for (size_t start = 0, end; start < log.size(); start = end + 1) {
    end = log.find('\n', start);
    // With exceptions turned off, a malformed line parses to a discarded value, which is not an
    // object and so fails the next test. An empty line fails the same way.
    const auto record = nlohmann::json::parse(log.substr(start, end - start), nullptr, false);
    if (!record.is_object() || !record.contains("new")) return "the change log holds a line that is no record";
  }
  return "";
}

// The mark may stand anywhere in the path, so temporary files in subfolders count too.
bool IsTemporaryName(const std::string& relativePath) { return relativePath.find(".velktmp.") != std::string::npos; }

namespace {

// The roster's size is the smallest that still takes the walks through
// both halves of the record writer's and reader's 64 KiB buffers: the
// player file (67,477 bytes) goes out as one full buffer and a second write,
// and is read back (by the load and by the save's merge with the disk) in
// two reads before the end of the file. The last player, whom the edits
// change, lies wholly in the second part, the first in the first. A full
// roster of 908 players only adds a third write and read of the same kind,
// at three times the cost of every walk point. Every player differs, and
// the numbers cover negative and 10-digit values.
const std::string& WalkPlayerFile() {
  static const std::string made = [] {
    std::string file = " " + std::to_string(WalkPlayers) + " \r\n";
    for (int p = 1; p <= WalkPlayers; ++p) {
      std::string n = std::to_string(p);
      file +=
          "Real Name " + n + "\r\n" + "Alias" + n + "\r\n" + "Weapon, \"" + n + "\"\r\n" + "  Armour " + n + " \r\n";
      for (int f = 1; f <= 17; ++f) {
        long long v = (f == 1) ? 2147483647LL - p : (f == 3) ? -p : static_cast<long long>(p) * 100 + f;
        file += (v < 0 ? "" : " ") + std::to_string(v) + " \r\n";
      }
    }
    return file;
  }();
  return made;
}

// Bob stands alone on a line and also inside fBob, fbob and Bob!, while the purge in the table
// names exactly Bob.
std::string MessageFile() {
  return CrLf({"Alias7", "12-20-2026", " 2 ", "hello, \"seven\"", " bye", "Bob", "12-21-2026", " 3 ", "one", "Alias7",
               "three", "fBob", "fbob", "Alias8", "12-21-2026", " 1 ", "Bob!"});
}

void Roster(SaveHarness& a) {
  LoadRoster(a.program);
  a.program.roster.playerText[1][Alias] = "Renamed";
  a.program.roster.playerStats[WalkPlayers][Experience] = -2147483647 - 1;
}

void Monsters(SaveHarness& a) {
  LoadMonsterFile(a.program);
  a.program.monsters.levels[3].monsters[2].text[MonsterName] = "Renamed monster";
}

// Each value differs from what WriteGameFiles puts on disk (15 and -1 fights, 2400 baud, FOSSIL
// 0), so a file that was written can be told from one that was not.
void Settings(SaveHarness& a) {
  LoadSettings(a.program);
  a.program.settings.forestFightsPerDay = 25;
  a.program.settings.playerFightsPerDay = 4;
  a.program.settings.lockedBaud = 19200;
  a.program.settings.fossilEnabled = 1;
}

void Everything(SaveHarness& a) {
  Settings(a);
  Roster(a);
  Monsters(a);
  Flags& f = a.program.flags;
  // The setups above edit memory directly, without the editor screens, so the flags that ask
  // SaveAll for each file are set by hand.
  f.changesPending = f.playersDirty = f.monstersDirty = f.fightsDirty = 1;
  // Dismisses the report of a change log that could not be written.
  a.keys.Type("x");
}

void Nothing(SaveHarness&) {}

void BatchKeys(SaveHarness& a) {
  // Continue, the BBS directory as a host path, overwrite, the drop file,
  // write it although DOS cannot use the scratch directory's long name, the
  // closing key.
  a.keys.Type("y");
  // The path depends on the game directory and the folder must exist, which WriteGameFiles sees
  // to. The velk2.bat it puts there is what the overwrite answer is for.
  a.keys.Type((a.program.gameDir / "bbs").string() + "\r");
  a.keys.Type("y");
  a.keys.Type("DORINFO1.DEF\r");
  a.keys.Type("y");
  a.keys.Type("x");
}

// The reset's work as the R key and the reset command both run it; the R
// key's own report of a failure is the reset's tests' concern.
void RunReset(SaveHarness& a) {
  DeleteGameState(a.program, [](const char*, int, const char*) {});
}

}  // namespace

void WriteGameFiles(const fs::path& dir) {
  // The directory itself stays: it may be the source of a bind mount.
  fs::create_directories(dir);
  for (const auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path());
  fs::create_directories(dir / "bbs");
  WriteBytes(dir / "player.dat", WalkPlayerFile());
  static const std::string monsters = NormalMonsterFile({20, 1, 5, 0, 20, 3, 2, 20, 7, 1});
  WriteBytes(dir / "monster.dat", monsters);
  WriteBytes(dir / "fights.dat", " 15           -1 \r\n");
  WriteBytes(dir / "locked.dat", " 2400 \r\n 0 \r\n");
  WriteBytes(dir / "time.dat", "12-22-2026\r\n");
  WriteBytes(dir / "compplay.dat", CrLf({"Comp One", "Comp Two", "Comp Three"}));
  WriteBytes(dir / "messages.dat", MessageFile());
  WriteBytes(dir / "dorinfo1.def", "old dorinfo\r\n");
  WriteBytes(dir / "door.sys", "old door.sys\r\n");
  WriteBytes(dir / "daily.dis", "daily\r\n");
  WriteBytes(dir / "GARDEN.DAT", "garden\r\n");
  WriteBytes(dir / "notes.txt", "the sysop's own notes\n");
  WriteBytes(dir / "bbs" / "velk2.bat", "old batch\r\n");
  WriteBytes(dir / "bbs" / "bbs.cfg", "the BBS's own file\r\n");
}

const std::vector<SavePath>& SavePaths() {
  static const std::vector<SavePath> paths = {
      {"SaveRoster", Roster, [](SaveHarness& a) { SaveRoster(a.program); }, {}, {}},
      {"SaveMonsterFile", Monsters, [](SaveHarness& a) { SaveMonsterFile(a.program); }, {}, {}},
      {"WriteFightsFile", Settings, [](SaveHarness& a) { WriteFightsFile(a.program); }, {}, {}},
      {"WriteLockedFile", Settings, [](SaveHarness& a) { WriteLockedFile(a.program); }, {}, {}},
      {"WriteDorinfoDropFile", Nothing, [](SaveHarness& a) { WriteDorinfoDropFile(a.program, "New Caller"); }, {}, {}},
      {"WriteDoorSysDropFile", Nothing, [](SaveHarness& a) { WriteDoorSysDropFile(a.program, "New Caller"); }, {}, {}},
      {"RunBatchFileWizard", BatchKeys, [](SaveHarness& a) { RunBatchFileWizard(a.program); }, {}, {}},
      {"PurgePlayerMessages",
       Nothing,
       [](SaveHarness& a) { PurgePlayerMessages(a.program, {"Bob"}); },
       {},
       std::pair<std::string, std::string>{"me010101.dat", "messages.dat"}},
      {"CreateEmptyPlayerFile", Nothing, [](SaveHarness& a) { CreateEmptyPlayerFile(a.program); }, {}, {}},
      {"DeleteGameState", Nothing, RunReset, {"player.dat"}, {}},
      {"SaveAll", Everything, [](SaveHarness& a) { SaveAll(a.program); }, {}, {}},
  };
  return paths;
}

namespace {
fs::path ScratchBase() {
  std::error_code ec;
  if (fs::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK) == 0) return "/dev/shm";
  return fs::temp_directory_path();
}
}  // namespace

WalkScratch::WalkScratch() : dir(ScratchBase() / ("velk-walk-" + std::to_string(getpid()))) {}

WalkScratch::~WalkScratch() {
  std::error_code ec;
  fs::remove_all(dir, ec);
}

Snapshot WalkScratch::CleanRun(const SavePath& path) const {
  WriteGameFiles(dir);
  SaveHarness a(dir);
  path.setup(a);
  path.run(a);
  return TakeSnapshot(dir);
}

const char* CallName(sys::Call call) {
  static const char* names[] = {"open", "read", "write", "fsync", "close", "rename", "unlink"};
  return names[static_cast<int>(call)];
}

std::string SavePathName(size_t index) { return SavePaths().at(index).name; }

std::string StateProblem(const SavePath& path, const Snapshot& before, const Snapshot& after, const Snapshot& now,
                         bool temporariesAllowed) {
  // The union of all three snapshots brings in stray files found in `now` alone as well as files
  // that have vanished from it.
  std::set<std::string> names;
  for (const Snapshot* s : {&before, &after, &now})
    for (const auto& [name, bytes] : *s) names.insert(name);
  // Absence is a state of its own: two empty optionals compare equal, so a file that was missing
  // before may still be missing now, while an empty file is not the same as none.
  auto state = [](const Snapshot& s, const std::string& name) -> std::optional<std::string> {
    auto it = s.find(name);
    if (it == s.end()) return std::nullopt;
    return it->second;
  };
  std::string problems;
  for (const std::string& name : names) {
    auto is = state(now, name);
    if (IsTemporaryName(name)) {
      if (!temporariesAllowed) problems += "temporary file left: " + name + "; ";
      continue;
    }
    if (is == state(before, name) || is == state(after, name)) continue;
    if (!is && std::find(path.mayBeMissing.begin(), path.mayBeMissing.end(), name) != path.mayBeMissing.end()) continue;
    if (temporariesAllowed && path.workFileOf && name == path.workFileOf->first && is) {
      auto complete = state(after, path.workFileOf->second);
      // The work file must be a prefix of the finished file: with new contents "abcdef", "abc"
      // passes and "abx" does not. An empty work file passes, and one longer than the finished
      // file fails.
      if (complete && complete->compare(0, is->size(), *is) == 0) continue;
    }
    if (!is) {
      problems += name + " is gone; ";
    } else {
      problems += name + " is neither old nor new (" + std::to_string(is->size()) + " bytes); ";
    }
  }
  return problems;
}

}  // namespace velk::test
