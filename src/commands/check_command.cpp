// check: every data file read with the editor's own readers, strictly: what
// stops the editor, and what it reads without a word although the file is
// not in the game's form, each with its file and line.
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "base/fatal_error.h"
#include "commands/commands.h"
#include "console/terminal_text.h"
#include "monsters/monster_file.h"
#include "recordfile/file_system.h"
#include "roster/player_file.h"
#include "settings/settings_files.h"

namespace velk {

namespace {

using Oddity = RecordReader::Oddity;

struct CheckedFile {
  const char* name;
  const char* whenMissing;  // why a missing file is a problem; null: it may be missing
  std::function<void(RecordReader&)> read;
  std::function<std::string()> whatIsMissing;  // for a file that ends too early
  bool restMatters;                            // more after what is read is a problem
  bool twoValuesFirstLine;                     // the first line holds two numbers by design
};

class Report {
 public:
  explicit Report(std::ostream& out) : out_(out) {}
  // What a problem quotes from a file (a date, say) is escaped, so that no
  // control byte of it reaches a terminal.
  void Add(const std::string& file, int line, const std::string& what) {
    std::string text = file;
    if (line > 0) text += ':' + std::to_string(line);
    out_ << EscapedForTerminal(text + ": " + what) << '\n';
    ++count_;
  }
  int Count() const { return count_; }

 private:
  std::ostream& out_;
  int count_ = 0;
};

std::string OddityText(Oddity oddity) {
  switch (oddity) {
    case Oddity::NoNumber:
      return "no number where one belongs; it reads as 0";
    case Oddity::SharesLine:
      return "more than one value on the line; the rest is read as the next value";
    case Oddity::SpansLines:
      return "a number runs on into the next line (a line ended by a line feed alone): the two read as one value";
  }
  return {};
}

// A line that moves every later value out of place.
bool Shifts(Oddity oddity) { return oddity == Oddity::SharesLine || oddity == Oddity::SpansLines; }

// What the editor makes of a file whose values were moved out of place:
// everything reported after the cause follows from it.
std::string ShiftedOutcome(const std::optional<FatalError>& stop, RecordReader& in, bool restMatters) {
  if (stop)
    return "the editor stops with Error " + std::to_string(stop->number) + " at line " + std::to_string(stop->line);
  if (restMatters && !in.AtEndOfFile())
    return "the editor reads every value after it out of place, and a save writes them so and drops the rest";
  return "the editor reads every value after it out of place, and a save writes them so";
}

// What follows the last value read: nothing, a Ctrl-Z alone (as DOS ends a
// file), or more that nothing reads.
void CheckRest(RecordReader& in, const std::string& file, Report& report) {
  if (in.AtEndMark()) {
    const int line = in.Line();
    size_t after = 0;
    for (std::string_view block; !(block = in.Unread()).empty(); in.Consume(block.size())) after += block.size();
    if (after > 1)
      report.Add(file, line,
                 "a Ctrl-Z ends the file here; the " + std::to_string(after - 1) + " bytes after it are never read");
  } else if (!in.AtEndOfFile()) {
    report.Add(file, in.Line(), "more follows what the editor reads; it is never read, and a save drops it");
  }
}

void CheckFile(const std::filesystem::path& dir, const CheckedFile& f, Report& report) {
  // Whatever stands at the name counts, as for the editor: a FIFO or a
  // dangling link there is reported as the reader refuses it, not as missing.
  if (!EntryExists(dir, f.name)) {
    if (f.whenMissing) report.Add(f.name, 0, std::string("not found: ") + f.whenMissing);
    return;
  }
  std::optional<RecordReader> opened;
  try {
    opened.emplace(dir, f.name);
  } catch (const FatalError& e) {
    report.Add(f.name, 0, FatalErrorText(e));
    return;
  }
  RecordReader& in = *opened;
  const std::string file = in.Path().filename().string();
  std::vector<RecordReader::Note> notes;
  in.KeepNotes(&notes);
  std::optional<FatalError> stop;
  try {
    f.read(in);
  } catch (const FatalError& e) {
    stop = e;
  }
  bool firstShared = false;
  for (const auto& note : notes) {
    if (f.twoValuesFirstLine && note.oddity == Oddity::SharesLine && note.line == 1 && !firstShared) {
      firstShared = true;
      continue;
    }
    // One cause, one line: what follows from a shift is not repeated.
    if (Shifts(note.oddity)) {
      report.Add(file, note.line, OddityText(note.oddity) + "; " + ShiftedOutcome(stop, in, f.restMatters));
      return;
    }
    report.Add(file, note.line, OddityText(note.oddity));
  }
  if (!stop) {
    if (f.restMatters) CheckRest(in, file, report);
  } else if (stop->number == InputPastEnd) {
    const std::string where = in.AtEndMark() ? "a Ctrl-Z ends the file here, before " : "the file ends before ";
    report.Add(file, stop->line, where + f.whatIsMissing() + " (Error 62)");
  } else if (stop->number == SubscriptOutOfRange) {
    report.Add(file, stop->line, "a player count outside 0-908 (Error 9)");
  } else {
    report.Add(file, stop->line, FatalErrorText(*stop));
  }
}

bool IsDate(const std::string& text) {
  if (text.size() != 10 || text[2] != '-' || text[5] != '-') return false;
  for (size_t i : {0, 1, 3, 4, 6, 7, 8, 9})
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

}  // namespace

int CheckCommand(const std::filesystem::path& dir, std::ostream& out) {
  Report report(out);
  PlayerRoster roster;
  MonsterTable monsters;
  Settings settings;
  int dateLine = 0;  // the line of time.dat's date, once read
  const CheckedFile files[] = {
      {"player.dat", "the editor starts without players and creates it; is this the game directory?",
       [&](RecordReader& in) { ReadRoster(in, roster); },
       [&] { return "all " + std::to_string(roster.playerCount) + " players its count promises are read"; }, true,
       false},
      {"monster.dat", "the monster editor stops with Error 53 when it is opened",
       [&](RecordReader& in) { ReadMonsterFile(in, monsters); },
       [] { return std::string("all ten levels its counts promise are read"); }, true, false},
      {"fights.dat", nullptr, [&](RecordReader& in) { ReadFightsFile(in, settings); },
       [] { return std::string("its two numbers are read"); }, true, true},
      {"time.dat", nullptr,
       [&](RecordReader& in) {
         ReadTimeFile(in, settings);
         dateLine = in.FieldLine();
       },
       [] { return std::string("its date is read"); }, false, false},
      {"locked.dat", nullptr, [&](RecordReader& in) { ReadLockedFile(in, settings); },
       [] { return std::string("its baud rate is read"); }, true, false},
      {"compplay.dat", nullptr, [&](RecordReader& in) { ReadCompPlayFile(in, settings); },
       [] { return std::string("its three names are read"); }, false, false},
  };
  for (const CheckedFile& f : files) CheckFile(dir, f, report);
  if (dateLine > 0 && !IsDate(settings.maintenanceDate)) {
    report.Add(
        ResolveName(dir, "time.dat").filename().string(), dateLine,
        "\"" + settings.maintenanceDate + "\" is no date of the form MM-DD-YYYY; the player editor warns every time");
  }
  if (report.Count() == 0) {
    out << "No problems found.\n";
    return 0;
  }
  out << report.Count() << (report.Count() == 1 ? " problem" : " problems") << " found.\n";
  return 1;
}

}  // namespace velk
