// check: every data file read with the editor's own readers, strictly: what
// stops the editor, and what it reads without a word although the file is
// not in the game's form, each with its file and line.
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "base/fatal_error.h"
#include "catalogue/file_catalogue.h"
#include "commands/commands.h"
#include "console/terminal_text.h"
#include "recordfile/file_system.h"

namespace velk {

namespace {

using Oddity = RecordReader::Oddity;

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

struct Doubt {
  std::string file;
  int line;
  std::string text;
};

// Reads one file as check does; a value the file reads but that is not
// the game's (GameFile::Doubt) is added to `doubts` with its line, to be
// told after every file.
void CheckFile(const std::filesystem::path& dir, const GameFile& f, Report& report, std::vector<Doubt>& doubts) {
  // Whatever stands at the name counts, as for the editor: a FIFO or a
  // dangling link there is reported as the reader refuses it, not as missing.
  if (!EntryExists(dir, f.Name)) {
    if (f.WhenMissing) report.Add(f.Name, 0, std::string("not found: ") + f.WhenMissing);
    return;
  }
  std::optional<RecordReader> opened;
  try {
    opened.emplace(dir, f.Name);
  } catch (const FatalError& e) {
    report.Add(f.Name, 0, FatalErrorText(e));
    return;
  }
  RecordReader& in = *opened;
  const std::string file = in.Path().filename().string();
  std::vector<RecordReader::Note> notes;
  in.KeepNotes(&notes);
  std::optional<FatalError> stop;
  FileContents read;
  try {
    f.Read(in, read.Tables());
    if (std::string doubt = f.Doubt(read); !doubt.empty()) doubts.push_back({file, in.FieldLine(), std::move(doubt)});
  } catch (const FatalError& e) {
    stop = e;
  }
  bool firstShared = false;
  for (const auto& note : notes) {
    if (f.TwoValuesFirstLine && note.oddity == Oddity::SharesLine && note.line == 1 && !firstShared) {
      firstShared = true;
      continue;
    }
    // One cause, one line: what follows from a shift is not repeated.
    if (Shifts(note.oddity)) {
      report.Add(file, note.line, OddityText(note.oddity) + "; " + ShiftedOutcome(stop, in, f.RestMatters));
      return;
    }
    report.Add(file, note.line, OddityText(note.oddity));
  }
  if (!stop) {
    if (f.RestMatters) CheckRest(in, file, report);
  } else if (stop->number == InputPastEnd) {
    const std::string where = in.AtEndMark() ? "a Ctrl-Z ends the file here, before " : "the file ends before ";
    report.Add(file, stop->line, where + f.WhatIsMissing(read) + " (Error 62)");
  } else if (stop->number == SubscriptOutOfRange) {
    report.Add(file, stop->line, "a player count outside 0-908 (Error 9)");
  } else {
    report.Add(file, stop->line, FatalErrorText(*stop));
  }
}

}  // namespace

int CheckCommand(const std::filesystem::path& dir, std::ostream& out) {
  Report report(out);
  std::vector<Doubt> doubts;
  for (const GameFile& f : GameFiles()) CheckFile(dir, f, report, doubts);
  for (const Doubt& d : doubts) report.Add(d.file, d.line, d.text);
  if (report.Count() == 0) {
    out << "No problems found.\n";
    return 0;
  }
  out << report.Count() << (report.Count() == 1 ? " problem" : " problems") << " found.\n";
  return 1;
}

}  // namespace velk
