// The paths that keep a backup, under a power cut at any call. A directory
// entry made, renamed or removed reaches the disk only when its directory
// is synced, and may reach it any time before; a file's bytes are on the
// disk once it is synced. So after a cut, each entry holds its value at the
// last sync of its directory or any value it took since, each
// independently of the others, and a file's bytes are those of its last
// sync. In every such state each game file must hold its old or its new
// contents, and where it no longer holds the old ones, a run in velkbak
// must hold them, listed in its manifest, whatever the state of the other
// entries.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>

#include "backup/backup_run.h"
#include "backup/manifest.h"
#include "changelog/change_log.h"
#include "commands/commands.h"
#include "recordfile/syscalls.h"
#include "roster/player_file.h"
#include "save/save.h"
#include "save_path_table.h"
#include "shell/startup.h"

namespace velk::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* Earlier = "20261224-230000";
constexpr const char* Stamp = "20261225-010000";

struct Entry {
  bool dir = false;
  ino_t inode = 0;
  bool operator==(const Entry&) const = default;
};
// Every entry under the game directory, by path relative to it.
using Listing = std::map<std::string, Entry>;

Listing ListTree(const fs::path& root) {
  Listing l;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    struct stat st {};
    if (lstat(e.path().c_str(), &st) == 0) l[fs::relative(e.path(), root).string()] = {S_ISDIR(st.st_mode), st.st_ino};
  }
  return l;
}

std::string BytesAt(const fs::path& path) {
  std::string bytes;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return bytes;
  char block[65536];
  for (ssize_t n; (n = read(fd, block, sizeof block)) > 0;) bytes.append(block, static_cast<size_t>(n));
  close(fd);
  return bytes;
}

// What one run did, as the disk may have kept it: the entries before each
// system call (listing 0 before the run, the last after it), the syncs of
// directories by listing, and the bytes of each file at each of its syncs.
struct Trace {
  fs::path root;
  std::vector<Listing> listings;
  std::map<std::string, std::vector<size_t>> dirSyncs;
  // By inode: (listing of the sync, bytes); the files there before the
  // run count as synced before listing 0.
  std::map<ino_t, std::vector<std::pair<long, std::string>>> bytes;
};
Trace* tracing = nullptr;

void Observe(sys::Call call, int fd) {
  Trace& t = *tracing;
  t.listings.push_back(ListTree(t.root));
  if (call != sys::Call::Fsync || fd < 0) return;
  const fs::path self = "/proc/self/fd/" + std::to_string(fd);
  struct stat st {};
  if (fstat(fd, &st) != 0) return;
  std::error_code ec;
  const fs::path where = fs::read_symlink(self, ec);
  if (S_ISDIR(st.st_mode)) {
    const std::string rel = where == t.root ? "" : fs::relative(where, t.root).string();
    t.dirSyncs[rel].push_back(t.listings.size() - 1);
  } else if (S_ISREG(st.st_mode)) {
    t.bytes[st.st_ino].push_back({static_cast<long>(t.listings.size() - 1), BytesAt(self)});
  }
}

std::string ParentOf(const std::string& rel) {
  const size_t slash = rel.rfind('/');
  return slash == std::string::npos ? "" : rel.substr(0, slash);
}

// The disk as a power cut before the system call of listing `k` may leave it.
struct Cut {
  const Trace& t;
  size_t k;

  // Every value entry `rel` may have: its value at the last sync of its
  // directory before the cut, or any it took since.
  std::vector<std::optional<Entry>> Values(const std::string& rel) const {
    size_t from = 0;
    if (auto it = t.dirSyncs.find(ParentOf(rel)); it != t.dirSyncs.end())
      for (size_t s : it->second)
        if (s < k) from = s;
    std::vector<std::optional<Entry>> values;
    for (size_t m = from; m <= k; ++m) {
      auto e = t.listings[m].find(rel);
      std::optional<Entry> v = e == t.listings[m].end() ? std::nullopt : std::optional<Entry>(e->second);
      if (std::find(values.begin(), values.end(), v) == values.end()) values.push_back(v);
    }
    return values;
  }

  // The bytes of file `inode` on the disk; nothing when they never were.
  std::optional<std::string> Bytes(ino_t inode) const {
    std::optional<std::string> last;
    if (auto it = t.bytes.find(inode); it != t.bytes.end())
      for (const auto& [at, bytes] : it->second)
        if (at < static_cast<long>(k)) last = bytes;
    return last;
  }

  // True when `rel` is, whatever else the cut kept, a file holding `bytes`
  // (a directory when `bytes` is nothing).
  bool Surely(const std::string& rel, const std::optional<std::string>& bytes) const {
    for (const std::optional<Entry>& v : Values(rel)) {
      if (!v || v->dir != !bytes) return false;
      if (bytes && Bytes(v->inode) != bytes) return false;
    }
    return true;
  }

  bool SurelyKept(const std::string& name, const std::string& old) const {
    if (!Surely(BackupFolderName, std::nullopt)) return false;
    std::set<std::string> runs;
    for (const Listing& l : t.listings)
      for (const auto& [rel, e] : l)
        if (e.dir && ParentOf(rel) == BackupFolderName) runs.insert(rel);
    for (const std::string& run : runs) {
      if (!Surely(run, std::nullopt) || !Surely(run + "/" + name, old)) continue;
      // The manifest that lets the restore put it back.
      bool listed = true;
      for (const std::optional<Entry>& v : Values(run + "/" + ManifestName)) {
        const std::optional<std::string> text = v ? Bytes(v->inode) : std::nullopt;
        const std::optional<Manifest> m = text ? ParseManifest(*text) : std::nullopt;
        listed = listed && m && run == std::string(BackupFolderName) + "/" + m->run &&
                 std::any_of(m->files.begin(), m->files.end(), [&](const ManifestFile& f) { return f.name == name; });
      }
      if (listed) return true;
    }
    return false;
  }
};

// The change log at a cut: the records before the run, maybe followed by
// whole records of the run's, never fewer; once the run is over, all of
// them.
bool LogHoldsOldAndWholeNewRecords(const Cut& cut, const std::string& old, const std::string& now) {
  const bool over = cut.k + 1 == cut.t.listings.size();
  for (const std::optional<Entry>& v : cut.Values(ChangeLogName)) {
    const std::optional<std::string> bytes = v && !v->dir ? cut.Bytes(v->inode) : std::nullopt;
    if (!bytes || bytes->compare(0, old.size(), old) != 0 || now.compare(0, bytes->size(), *bytes) != 0) return false;
    if (over && *bytes != now) return false;
    if (!bytes->empty() && bytes->back() != '\n') return false;
  }
  return true;
}

struct BackupPath {
  const char* name;
  void (*prepare)(const fs::path& dir);  // before the run: on the disk
  void (*run)(SaveHarness& a);
  std::vector<std::string> mayBeMissing;
};

std::shared_ptr<BackupRun> NewRun() { return std::make_shared<BackupRun>(Stamp, 5000); }

void None(const fs::path&) {}

void EarlierRun(const fs::path& dir) { BackupRun(Earlier, 4000).Keep(dir, "fights.dat"); }

// A run that kept player.dat and fights.dat, which were replaced since.
void RunToRestore(const fs::path& dir) {
  {
    BackupRun earlier(Earlier, 4000);
    earlier.Keep(dir, "player.dat");
    earlier.Keep(dir, "fights.dat");
  }
  for (const char* name : {"player.dat", "fights.dat"}) {
    fs::remove(dir / name);
    WriteBytes(dir / name, " 0 \r\n");
  }
}

void SaveEverything(SaveHarness& a) {
  a.program.platform.backups = NewRun();
  LoadSettings(a.program);
  LoadRoster(a.program);
  a.program.roster.playerText[1][Alias] = "Renamed";
  a.program.settings.lockedBaud = 19200;
  Flags& f = a.program.flags;
  f.changesPending = f.playersDirty = f.fightsDirty = 1;
  SaveAll(a.program);
}

void Import(SaveHarness& a) {
  std::istringstream in("[]");
  std::ostringstream out, err;
  Platform platform{[] { return std::string("12-25-2026"); }, NewRun()};
  if (ImportPlayersCommand(a.program.gameDir, "-", DataFormat::Json, platform, in, out, err) != 0)
    throw std::runtime_error("import: " + err.str());
}

void Reset(SaveHarness& a) {
  std::ostringstream out, err;
  Platform platform{[] { return std::string("12-25-2026"); }, NewRun()};
  if (ResetCommand(a.program.gameDir, true, platform, out, err) != 0) throw std::runtime_error("reset: " + err.str());
}

void Restore(SaveHarness& a) {
  std::istringstream in;
  std::ostringstream out, err;
  BackupRun keep(Stamp, 5000);
  if (RestoreBackupRun(a.program.gameDir, Earlier, true, in, out, err, keep, a.program.platform) != 0)
    throw std::runtime_error("restore: " + err.str());
}

const BackupPath Paths[] = {
    {"the first backup (SaveAll)", None, SaveEverything, {}},
    {"SaveAll beside an earlier run", EarlierRun, SaveEverything, {}},
    {"import", None, Import, {}},
    {"reset --yes", None, Reset, {"player.dat"}},
    {"restore", RunToRestore, Restore, {}},
};

class PowerLoss : public ::testing::Test {
 protected:
  void TearDown() override {
    sys::ObserveCalls(nullptr);
    tracing = nullptr;
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  fs::path dir = fs::temp_directory_path() / ("velk-power-" + std::to_string(getpid()));
};

TEST_F(PowerLoss, EveryStateHoldsOldOrNewFilesAndTheOldOnesInARun) {
  long allStates = 0, allBad = 0;
  for (const BackupPath& path : Paths) {
    SCOPED_TRACE(path.name);
    WriteGameFiles(dir);
    path.prepare(dir);
    // The run appends to a log that has records.
    const std::string oldLog = RecordLine({"save", "fights.dat", "", "", "changed", "f", "1", "2"}, "t", {"u", 1, ""});
    WriteBytes(dir / ChangeLogName, oldLog);
    const Snapshot before = TakeSnapshot(dir);
    Trace trace{dir, {ListTree(dir)}, {}, {}};
    // The trace knows files by inode: the files there before are held open
    // while the path runs, so that none it deletes gives its number to a
    // file made after.
    std::vector<std::unique_ptr<int, void (*)(int*)>> held;
    for (const auto& [rel, e] : trace.listings[0]) {
      if (e.dir) continue;
      trace.bytes[e.inode].push_back({-1, BytesAt(dir / rel)});
      held.emplace_back(new int(open((dir / rel).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)), [](int* fd) {
        if (*fd >= 0) close(*fd);
        delete fd;
      });
    }
    {
      SaveHarness a(dir);
      tracing = &trace;
      sys::ObserveCalls(Observe);
      path.run(a);
      sys::ObserveCalls(nullptr);
    }
    trace.listings.push_back(ListTree(dir));
    const Snapshot after = TakeSnapshot(dir);
    const std::string newLog = ReadBytes(dir / ChangeLogName);
    EXPECT_GT(newLog.size(), oldLog.size()) << "the run logged nothing";

    std::set<std::string> names;
    for (const Snapshot* s : {&before, &after})
      for (const auto& [name, bytes] : *s)
        if (name.rfind(BackupFolderName, 0) != 0 && !IsTemporaryName(name)) names.insert(name);
    long states = 0, bad = 0;
    std::string firstProblem;
    for (size_t k = 0; k < trace.listings.size(); ++k) {
      const Cut cut{trace, k};
      ++states;
      if (!LogHoldsOldAndWholeNewRecords(cut, oldLog, newLog)) {
        ++bad;
        if (firstProblem.empty())
          firstProblem = "cut before call " + std::to_string(k) + ": the change log lost records";
      }
      for (const std::string& name : names) {
        const auto old = before.find(name);
        const auto now = after.find(name);
        for (const std::optional<Entry>& v : cut.Values(name)) {
          ++states;
          const std::optional<std::string> bytes = v && !v->dir ? cut.Bytes(v->inode) : std::nullopt;
          const bool isOld = old != before.end() ? bytes == old->second : !v;
          const bool isNew = now != after.end() ? bytes == now->second : !v;
          const bool missingAllowed = !v && std::count(path.mayBeMissing.begin(), path.mayBeMissing.end(), name);
          std::string problem;
          if (!isOld && !isNew && !missingAllowed)
            problem = name + (v ? " holds neither its old nor its new bytes" : " is gone");
          else if (!isOld && old != before.end() && !cut.SurelyKept(name, old->second))
            problem = name + "'s old version may be in no run";
          if (problem.empty()) continue;
          ++bad;
          if (firstProblem.empty()) firstProblem = "cut before call " + std::to_string(k) + ": " + problem;
        }
      }
    }
    EXPECT_EQ(bad, 0) << firstProblem;
    std::cout << "[ power    ] " << path.name << ": " << trace.listings.size() << " cut points, " << states
              << " file states, " << bad << " bad\n";
    allStates += states;
    allBad += bad;
  }
  RecordProperty("power_loss_file_states", std::to_string(allStates));
  RecordProperty("power_loss_bad_states", std::to_string(allBad));
}

}  // namespace
}  // namespace velk::test
