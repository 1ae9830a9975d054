#pragma once
// Every routine that writes or deletes a data file, each with a game
// directory to run it in, for the fault and kill loops. A loop writes the
// game files, runs `setup` (memory state, keys), arms a fault and runs `run`;
// a clean run gives the "new" state each file may be in afterwards.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "program/program.h"
#include "recordfile/syscalls.h"
#include "support/test_support.h"

namespace velk::test {

// The regular files under a directory, by path relative to it, the change
// log left out: what it holds depends on what each run found to change, so
// it is checked on its own (ChangeLogProblem).
using Snapshot = std::map<std::string, std::string>;
Snapshot TakeSnapshot(const std::filesystem::path& dir);

// True for the change log, an old one, or a temporary file of the log's.
bool IsChangeLogName(const std::string& relativePath);

// Why the change log of `dir` is not a whole log (a torn last record, a
// line that is no record), or "" when it is one or there is none.
std::string ChangeLogProblem(const std::filesystem::path& dir);

// True for the name of a record writer's temporary file.
bool IsTemporaryName(const std::string& relativePath);

// One run of a save path, on a fixed directory (the batch file holds the
// game directory, so every run of one path must use the same one).
struct SaveHarness : Harness {
  explicit SaveHarness(const std::filesystem::path& dir) : Harness(dir) {}
};

struct SavePath {
  std::string name;
  void (*setup)(SaveHarness&);
  void (*run)(SaveHarness&);  // returns when the save is done; throws FatalError
  // Files that may also be missing after a failure although neither the old
  // nor the new state lacks them (the reset deletes player.dat before it
  // writes the empty one; the next start-up creates it).
  std::vector<std::string> mayBeMissing;
  // A work file that a kill may leave behind holding the start of another
  // file's new contents (it is written in place and then renamed over it).
  std::optional<std::pair<std::string, std::string>> workFileOf;
};

const std::vector<SavePath>& SavePaths();

// The players in the walks' roster (see WalkPlayerFile), and the buffer size
// of the record writer and reader that its file must exceed.
constexpr int WalkPlayers = 330;
constexpr size_t RecordBufferSize = 64 * 1024;

// Empties `dir` and writes the game directory every path starts from.
void WriteGameFiles(const std::filesystem::path& dir);

// Why `now` is not a state a failed or killed save may leave, or "" when it
// is: every file byte for byte its old or its new contents, nothing else
// changed. Temporary files are reported unless `temporariesAllowed`.
// The calls the walks fail or kill the process at, and their names.
inline constexpr sys::Call WalkCalls[] = {sys::Call::Open,  sys::Call::Read,   sys::Call::Write, sys::Call::Fsync,
                                          sys::Call::Close, sys::Call::Rename, sys::Call::Unlink};
const char* CallName(sys::Call call);
// No walk may go this far: a save path makes a few dozen calls of a kind.
constexpr long RunawayLimit = 500;

// The game directory a walk works in, removed afterwards. On a memory file
// system where there is one: the walks flush files to disk thousands of
// times, which is what they test, not what they measure.
struct WalkScratch {
  WalkScratch();
  ~WalkScratch();
  WalkScratch(const WalkScratch&) = delete;
  WalkScratch& operator=(const WalkScratch&) = delete;
  // The state a clean run of `path` leaves, from a fresh game directory.
  Snapshot CleanRun(const SavePath& path) const;
  std::filesystem::path dir;
};

// Names each instance of a walk by its save path, so that every path is a
// test of its own.
std::string SavePathName(size_t index);

std::string StateProblem(const SavePath& path, const Snapshot& before, const Snapshot& after, const Snapshot& now,
                         bool temporariesAllowed);

}  // namespace velk::test
