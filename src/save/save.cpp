#include "save/save.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "backup/backup_run.h"
#include "base/data_file_names.h"
#include "base/fatal_error.h"
#include "catalogue/file_catalogue.h"
#include "changelog/change_log.h"
#include "program/game_files.h"
#include "program/known_files.h"
#include "program/steady_read.h"
#include "recordfile/data_file.h"
#include "recordfile/directory_syncs.h"
#include "recordfile/file_detail.h"
#include "recordfile/file_system.h"
#include "recordfile/held_file.h"
#include "recordfile/record_reader.h"
#include "recordfile/record_writer.h"
#include "recordfile/size_limit.h"
#include "recordfile/syscalls.h"
#include "roster/message_file.h"
#include "save/save_dialogue.h"

namespace velk {

namespace {

// Another program changing the file again and again while the save merges
// it: after this many merges the save writes what it has.
constexpr int MergeRounds = 10;
// A node writing on into a replaced file: after this many writes of the
// file, what it wrote since is left in the backup and said so.
constexpr int WriteRounds = 4;
// The replaced files held open for one name while a process may still
// write into them (one that nothing holds any more is let go once it is
// taken in); past this many, the oldest is left in the backup and said so.
constexpr size_t HeldPerName = 256;

// Throws when `bytes` cannot be read as `file`.
void Parse(const Program& p, const GameFile& file, const std::string& bytes) {
  FileContents read;
  ParseAs(file, ResolveName(p.gameDir, file.Name), bytes, read);
}

// True when `bytes` read as the game writes the file, as check reads it:
// without an error, without an oddity (but for the two values a file's
// first line may hold by design), with nothing after what is read but a
// Ctrl-Z. Garbage reads as a file of zeros; this tells it from one.
bool InGameForm(const Program& p, const GameFile& file, const std::string& bytes) {
  FileContents read;
  std::unique_ptr<RecordReader> in = ReaderOver(p, file.Name, bytes);
  std::vector<RecordReader::Note> notes;
  in->KeepNotes(&notes);
  try {
    file.Read(*in, read.Tables());
  } catch (const FatalError&) {
    return false;
  }
  const bool sharedFirst = !notes.empty() && notes[0].line == 1 && notes[0].oddity == RecordReader::Oddity::SharesLine;
  if (notes.size() > (file.TwoValuesFirstLine && sharedFirst ? 1u : 0u)) return false;
  if (!in->AtEndMark()) return in->AtEndOfFile();
  size_t after = 0;
  for (std::string_view block; !(block = in->Unread()).empty(); in->Consume(block.size())) after += block.size();
  return after <= 1;
}

void Add(MergeReport& into, const MergeReport& more) {
  into.changedThere += more.changedThere;
  into.added += more.added;
  into.gone += more.gone;
  into.notes.insert(into.notes.end(), more.notes.begin(), more.notes.end());
}

// The file's bytes once they can be read (steady_read.h), through `held`;
// `last` gets every read, also one that cannot be parsed.
std::string SteadyBytes(Program& p, const GameFile& file, const HeldFile& held, std::string& last,
                        const std::string* known) {
  return ReadSteady([&] { return last = held.Bytes(); },
                    [&](const std::string& bytes) {
                      if (!known || bytes != *known) Parse(p, file, bytes);
                    },
                    p.platform.patience);
}

// The reader refused the file for what it is, not for a system call that
// failed: caught in a rewrite for longer than the patience, past its size
// limit, or in a form the link rule refuses (another user's link, not a
// regular file; the reason stands in brackets).
bool RefusedForWhatItIs(const FatalError& e) {
  return IsPassingState(e.number) || e.number == OutOfMemory || e.operation.find(" (") != std::string::npos;
}

// What stands at the name in a form the writer refuses (another user's
// link, a FIFO, a link to nothing) is removed, itself and never what it
// leads to, so that the sysop's version can be written in its place; the
// sysop's own links to a file stay.
void ClearRefusedEntry(Program& p, const char* name) {
  try {
    ResolveForWriting(p.gameDir, name);
  } catch (const FatalError&) {
    const fs::path at = ResolveName(p.gameDir, name);
    struct stat st {};
    if (sys::Lstat(at.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode) &&
        sys::Unlink(at.c_str()) != 0)
      detail::ThrowErrno(errno, "delete", at);
  }
}

// Brings the changes another program made to the file since this run read
// or wrote it into memory. Returns the file it read last, held open, with
// what memory took in of it; none when there is no file. `overwriting`
// tells that the sysop chose to write over a file that cannot be read.
std::optional<ReplacedFile> MergeWithDisk(Program& p, const GameFile& file, SaveDialogue& dialogue, FileReport& report,
                                          bool& overwriting) {
  overwriting = false;
  std::optional<ReplacedFile> last;
  for (int round = 0; round < MergeRounds; ++round) {
    KnownFile& known = p.knownFiles[file.Name];
    if (!FileExists(p.gameDir, file.Name) && !EntryExists(p.gameDir, file.Name)) {
      if (known.exists) report.merged.notes.push_back(std::string(file.Name) + " was gone from disk: written anew.");
      return std::nullopt;
    }
    std::optional<HeldFile> disk;
    std::string read;
    std::string bytes;
    try {
      disk.emplace(p.gameDir, file.Name);
      bytes = SteadyBytes(p, file, *disk, read, known.exists ? &known.bytes : nullptr);
    } catch (const FatalError& e) {
      // Nothing to merge with: the sysop decides, whenever a retry would
      // only meet the same.
      if (!RefusedForWhatItIs(e)) throw;
      if (!dialogue.Overwrite(file.Name, e)) throw SaveCancelled{};
      overwriting = true;
      report.merged.notes.push_back(std::string(file.Name) + " on disk could not be read (Error " +
                                    std::to_string(e.number) + "): yours written over it.");
      // Writes the game makes into a file it can read later still count,
      // from what memory was made of; one past its limit is kept as it is.
      if (disk && e.number != OutOfMemory) return ReplacedFile{std::move(*disk), read, known, {}};
      ClearRefusedEntry(p, file.Name);
      return std::nullopt;
    }
    if (known.exists && bytes == known.bytes) return ReplacedFile{std::move(*disk), bytes, known, {}};
    report.fromDisk = true;
    Add(report.merged, file.Merge(p, bytes, [&](const Conflict& c) { return dialogue.KeepOurs(c); }));
    // Memory now holds the merge; the disk's version is what it was made from.
    known = KnownFile{true, bytes};
    last = ReplacedFile{std::move(*disk), bytes, known, {}};
  }
  return last;
}

// The merge of `now` with `was` as what memory was made from; memory stays
// made from the file as known.
MergeReport MergeFromBase(Program& p, const GameFile& file, const KnownFile& was, const std::string& now,
                          const AskKeepOurs& ask) {
  KnownFile& known = p.knownFiles[file.Name];
  const KnownFile live = std::exchange(known, was);
  try {
    MergeReport report = file.Merge(p, now, ask);
    known = live;
    return report;
  } catch (...) {
    known = live;
    throw;
  }
}

// Keeps a replaced file whose later writes memory did not take in, and says
// why and where it is.
void LeaveInBackup(Program& p, const GameFile& file, const ReplacedFile& r, const std::string& why,
                   FileReport& report) {
  report.late.notes.push_back(std::string(file.Name) + ": " + why + ";");
  if (!p.platform.backups) {
    report.late.notes.push_back("no backup is kept of them.");
    return;
  }
  const std::string where = p.platform.backups->KeepOpenFile(p.gameDir, file.Name, r.file.Fd());
  report.late.notes.push_back("those writes are kept in " + where + ".");
}

// Keeps a replaced file that is not merged, once for each state it is met
// in, and says why and in which run: "player.dat, written to after it was
// replaced: WHY," and "kept in velkbak/RUN.".
void LeaveUnmerged(Program& p, const GameFile& file, ReplacedFile& r, const std::string& why, const std::string& state,
                   FileReport& report) {
  if (r.leftAs == state) return;
  r.leftAs = state;
  report.late.notes.push_back(std::string(file.Name) + ", written to after it was replaced: " + why + ",");
  struct stat st {};
  if (!p.platform.backups || sys::Fstat(r.file.Fd(), &st) != 0 || !S_ISREG(st.st_mode)) {
    report.late.notes.push_back("not merged, and nothing of it is kept.");
    return;
  }
  const fs::path where = p.platform.backups->KeepOpenFile(p.gameDir, file.Name, r.file.Fd());
  report.late.notes.push_back("kept in " + where.parent_path().string() + ".");
}

std::string PastLimit(off_t limit) { return "past its size limit of " + LimitText(limit); }

// Why the replaced file, as its status says, cannot be the game's: no
// longer a regular file, or past its size limit; empty when it may be.
std::string NotAGameFile(const GameFile& file, const struct stat& st) {
  if (!S_ISREG(st.st_mode)) return "no longer a regular file";
  const std::optional<off_t> limit = SizeLimitOf(file.Name);
  if (limit && st.st_size > *limit) return PastLimit(*limit);
  return "";
}

std::string StateOf(const struct stat& st) {
  return std::to_string(st.st_size) + "@" + std::to_string(st.st_mtim.tv_sec) + "." +
         std::to_string(st.st_mtim.tv_nsec);
}

// Takes in what was written into the files this run replaced since it last
// looked; on the last round only says where they are. Only a file that
// reads as the game's is merged; another is kept in the run as it is and
// said so. True when memory took something in, so the file is to be written
// again.
bool TakeLateWrites(Program& p, const GameFile& file, bool lastRound, SaveDialogue& dialogue, FileReport& report) {
  bool took = false;
  for (ReplacedFile& r : p.replacedFiles[file.Name]) {
    struct stat st {};
    if (sys::Fstat(r.file.Fd(), &st) != 0) detail::ThrowErrno(errno, "read", r.file.Path());
    std::string why = NotAGameFile(file, st);
    std::string read;
    try {
      if (why.empty()) read = r.file.Bytes();
    } catch (const FatalError& e) {
      // Grown past the limit while it was read.
      if (e.number != OutOfMemory || sys::Fstat(r.file.Fd(), &st) != 0) throw;
      why = PastLimit(SizeLimitOf(file.Name).value_or(0));
    }
    if (!why.empty()) {
      LeaveUnmerged(p, file, r, why, StateOf(st), report);
      continue;
    }
    if (read == r.seen) continue;
    if (lastRound) {
      LeaveInBackup(p, file, r, "the game went on writing into the file replaced", report);
      r.seen = read;
      continue;
    }
    std::string now;
    try {
      now = SteadyBytes(p, file, r.file, read, nullptr);
    } catch (const FatalError& e) {
      if (!IsPassingState(e.number)) {
        LeaveUnmerged(p, file, r, std::string("not readable as ") + file.Kind, StateOf(st), report);
        r.seen = read;
        continue;
      }
      const std::string why = "what the game wrote into the file replaced cannot be read (Error ";
      LeaveInBackup(p, file, r, why + std::to_string(e.number) + ")", report);
      r.seen = read;
      continue;
    }
    if (!InGameForm(p, file, now)) {
      LeaveUnmerged(p, file, r, std::string("not readable as ") + file.Kind, StateOf(st), report);
      r.seen = now;
      continue;
    }
    const AskKeepOurs ask = [&](const Conflict& c) { return dialogue.KeepOurs(c); };
    Add(report.late, file.LateMerge ? file.LateMerge(p, r.base, now, ask) : MergeFromBase(p, file, r.base, now, ask));
    report.fromLate = true;
    r.seen = now;
    r.base = KnownFile{true, now};
    took = true;
  }
  return took;
}

void Hold(Program& p, const GameFile& file, ReplacedFile replaced, FileReport& report) {
  std::vector<ReplacedFile>& held = p.replacedFiles[file.Name];
  held.push_back(std::move(replaced));
  if (held.size() <= HeldPerName) return;
  LeaveInBackup(p, file, held.front(),
                "more than " + std::to_string(HeldPerName) + " replaced files held open; the oldest is let go", report);
  held.erase(held.begin());
}

// The name still leads to the very file `read` holds, and it holds what
// was read: nothing changed since the file was merged. A file the sysop
// chose to write over, as it could not be read, need only be the same file.
bool StillAsRead(const Program& p, const GameFile& file, const std::optional<ReplacedFile>& read, bool overwriting) {
  const std::filesystem::path path = ResolveName(p.gameDir, file.Name);
  struct stat st {};
  // One that could not even be opened is written over as it stands.
  if (!read) return overwriting || (stat(path.c_str(), &st) != 0 && errno == ENOENT);
  try {
    return stat(path.c_str(), &st) == 0 && read->file.Is(st) && (overwriting || read->file.Bytes() == read->seen);
  } catch (const FatalError&) {
    return false;  // read again by the merge, which says why it cannot be
  }
}

// Merges with the disk, keeps the backup and writes. The last look at the
// file replaced comes right before the rename: a file changed since it was
// read, or another one renamed in at its name, is merged first and written
// again (so often at most, then written as it stands). Returns the file
// replaced, as MergeWithDisk does.
std::optional<ReplacedFile> MergeAndWrite(Program& p, const GameFile& file, SaveDialogue& dialogue, FileReport& report,
                                          ChangeLog& log, bool& logged) {
  struct LastLook {
    Program& p;
    ~LastLook() { p.lastLook = nullptr; }
  } lastLook{p};
  for (int attempt = 1;; ++attempt) {
    bool overwriting = false;
    std::optional<ReplacedFile> replaced = MergeWithDisk(p, file, dialogue, report, overwriting);
    KeepBackup(p, file.Name);
    p.lastLook = attempt < MergeRounds
                     ? std::function<bool()>([&] { return StillAsRead(p, file, replaced, overwriting); })
                     : nullptr;
    try {
      // What a later round writes again is the game's, taken in from the
      // file replaced: only the first write is the save's change to log.
      if (logged) {
        file.Write(p);
      } else {
        log.Save(p, file.Name, file.Write);
        logged = true;
      }
      return replaced;
    } catch (const RenameWithheld&) {
    }
  }
}

// The processes that hold the files replaced by this name open, found
// right after a rename: one that opened the file just replaced (when
// `replaced`) after the save looked for holders (`before`) is named. The
// files no one holds any more are marked to be let go once what is in them
// is taken in.
void LookForHoldersAgain(Program& p, const GameFile& file, const std::vector<FileHolder>& before, bool replaced,
                         FileReport& report) {
  std::vector<ReplacedFile>& held = p.replacedFiles[file.Name];
  if (!p.platform.holders || held.empty()) return;
  std::vector<WatchedFile> watched;
  for (size_t i = 0; i < held.size(); ++i)
    watched.push_back({std::to_string(i), held[i].file.Device(), held[i].file.Inode()});
  const std::vector<FileHolder> holders = p.platform.holders(watched);
  const std::string name = ResolveName(p.gameDir, file.Name).filename().string();  // as the scan names it
  for (size_t i = 0; i < held.size(); ++i) {
    held[i].holders = 0;
    for (const FileHolder& h : holders) {
      if (h.file != watched[i].name) continue;
      ++held[i].holders;
      const bool known = std::any_of(before.begin(), before.end(),
                                     [&](const FileHolder& b) { return b.pid == h.pid && b.file == name; });
      if (replaced && i + 1 == held.size() && !known)
        report.late.notes.push_back(std::to_string(h.pid) + " " + h.program + " opened " + name +
                                    " during the save: its writes there are taken in.");
    }
  }
}

// Lets go of the replaced files no process holds any more whose writes
// were all taken in: nothing more can come into them.
void LetGoOfUnheld(Program& p, const GameFile& file) {
  if (!p.platform.holders) return;
  std::vector<ReplacedFile>& held = p.replacedFiles[file.Name];
  std::erase_if(held, [](const ReplacedFile& r) {
    if (r.holders > 0) return false;
    try {
      return r.file.Bytes() == r.seen;
    } catch (const FatalError&) {
      return false;
    }
  });
}

// Merges, keeps the backup, writes; then takes in what landed in the file
// replaced (and in those replaced before), and writes again while there is
// some.
void SaveFile(Program& p, const GameFile& file, SaveDialogue& dialogue, std::vector<FileReport>& reports,
              ChangeLog& log, const std::vector<FileHolder>& before) {
  FileReport report;
  report.file = file.Name;
  log.BeforeMerge(p, file.Name);
  bool logged = false;
  for (int round = 1;; ++round) {
    std::optional<ReplacedFile> replaced = MergeAndWrite(p, file, dialogue, report, log, logged);
    const bool replacedOne = replaced.has_value();
    if (replaced) Hold(p, file, std::move(*replaced), report);
    LookForHoldersAgain(p, file, before, replacedOne, report);
    if (!TakeLateWrites(p, file, round == WriteRounds, dialogue, report)) break;
  }
  LetGoOfUnheld(p, file);
  if (!Headlines(report).empty() || !Notes(report).empty()) reports.push_back(std::move(report));
}

// SaveAll's files, in their order.
void SaveFiles(Program& p, SaveDialogue& dialogue, std::vector<FileReport>& reports, ChangeLog& log,
               const std::vector<FileHolder>& before) {
  // Every writer commits before it returns, so no file stays open between
  // the steps but the replaced ones held for the writes that land in them.
  for (const GameFile* file : SavedFiles())
    if (file->Due(p)) SaveFile(p, *file, dialogue, reports, log, before);
  // The players deleted are gone from player.dat now: their messages go
  // last, so a message file that cannot be purged loses no other change.
  FileReport messages;
  messages.file = MessagesFileName;
  MessagesPurged purged;
  messages.late.notes = PurgeDeletedPlayers(p, &purged);
  if (purged.done && purged.linesTaken > 0) log.NotePurge(purged.sizeBefore, purged.sizeAfter, purged.linesTaken);
  if (!messages.late.notes.empty()) reports.push_back(std::move(messages));
}

// The files this save replaces, in its order.
std::vector<std::string> FilesToReplace(const Program& p) {
  std::vector<std::string> names;
  for (const GameFile* file : SavedFiles())
    if (file->Due(p)) names.push_back(file->Name);
  if (!p.roster.deleted.empty() || !p.messagesToPurge.empty()) names.push_back(MessagesFileName);
  return names;
}

// A process holding a file open (a node in the game) goes on writing into
// the old file once the save has replaced it: asked first, before anything
// is written.
bool AgreedToReplaceHeldFiles(SaveDialogue& dialogue, const std::vector<FileHolder>& holders) {
  for (const std::string& line : HolderLines(holders))
    if (!dialogue.SaveAnyway(line)) return false;
  return true;
}

}  // namespace

std::vector<std::string> SavePlayerFile(Program& p, const std::string& action) {
  SaveDialogue dialogue(p.console);
  std::vector<FileReport> reports;
  ChangeLog log(action);
  const GameFile& players = *GameFileNamed(PlayerFileName);
  const std::vector<FileHolder> before =
      HoldersOf(p.gameDir, std::vector<std::string>{players.Name}, p.platform.holders);
  SaveFile(p, players, dialogue, reports, log, before);
  std::vector<std::string> lines;
  for (const FileReport& r : reports) {
    for (const std::string& line : Headlines(r)) lines.push_back(line);
    for (const std::string& note : Notes(r)) lines.push_back(note);
  }
  if (std::optional<std::string> problem = log.Write(p.gameDir, p.platform)) lines.push_back(*problem);
  return lines;
}

StillHeld KeepFilesStillHeld(Program& p) {
  StillHeld still;
  if (!p.platform.holders) return still;
  // Each file watched under its index, so that only the ones held are kept.
  std::vector<WatchedFile> watched;
  std::vector<std::pair<std::string, const HeldFile*>> files;
  const auto watch = [&](const std::string& name, const HeldFile& file) {
    watched.push_back({std::to_string(files.size()), file.Device(), file.Inode()});
    files.emplace_back(name, &file);
  };
  for (const auto& [name, held] : p.replacedFiles)
    for (const ReplacedFile& r : held) watch(name, r.file);
  for (const ReplacedMessages& r : p.replacedMessages) watch(MessagesFileName, r.file);
  if (watched.empty()) return still;
  still.holders = p.platform.holders(watched);
  std::vector<bool> held(files.size(), false);
  for (FileHolder& h : still.holders) {
    const size_t i = std::stoul(h.file);
    held[i] = true;
    h.file = files[i].first;
  }
  for (size_t i = 0; i < files.size(); ++i) {
    if (!held[i] || !p.platform.backups) continue;
    try {
      const std::string where = p.platform.backups->KeepOpenFile(p.gameDir, files[i].first, files[i].second->Fd());
      if (std::find(still.kept.begin(), still.kept.end(), where) == still.kept.end()) still.kept.push_back(where);
    } catch (const FatalError&) {
      // Not kept: the quit still names the processes.
    }
  }
  // One line for each file and its holders, whichever replaced file of
  // that name they hold.
  const auto order = [](const FileHolder& a, const FileHolder& b) {
    return a.file != b.file ? a.file < b.file : a.pid < b.pid;
  };
  std::sort(still.holders.begin(), still.holders.end(), order);
  still.holders.erase(
      std::unique(still.holders.begin(), still.holders.end(),
                  [](const FileHolder& a, const FileHolder& b) { return a.file == b.file && a.pid == b.pid; }),
      still.holders.end());
  return still;
}

bool SaveAll(Program& p) {
  Console& c = p.console;
  const int color = c.Color();
  SaveDialogue dialogue(c);
  const std::vector<FileHolder> before = HoldersOf(p.gameDir, FilesToReplace(p), p.platform.holders);
  if (!AgreedToReplaceHeldFiles(dialogue, before)) {
    c.SetColor(color);
    return false;
  }
  std::vector<FileReport> reports;
  ChangeLog log("save");
  std::vector<std::string> notes;
  {
    // Each folder renamed into is synced once, after the last rename (the
    // log's included).
    DirectorySyncBatch syncs;
    try {
      SaveFiles(p, dialogue, reports, log, before);
    } catch (const SaveCancelled&) {
      // What the files written before it took in was merged, and is logged,
      // all the same.
      log.Write(p.gameDir, p.platform);
      if (!reports.empty()) dialogue.Report(reports);
      c.SetColor(color);
      throw;
    } catch (...) {
      // What ends the save part-way leaves the files before it written: their
      // changes are logged all the same.
      log.Write(p.gameDir, p.platform);
      throw;
    }
    // The files are saved whatever becomes of the log.
    if (std::optional<std::string> problem = log.Write(p.gameDir, p.platform)) notes.push_back(*problem);
    syncs.Finish();
  }
  if (!reports.empty() || !notes.empty()) dialogue.Report(reports, notes);
  c.SetColor(color);
  return true;
}

}  // namespace velk
