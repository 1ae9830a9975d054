#include "save/save_dialogue.h"

#include <algorithm>

#include "program/steady_read.h"

namespace velk {

namespace {
// The longest a name or value may take in a question, so it fits one row.
constexpr size_t WhoWidth = 30;
constexpr size_t ValueWidth = 20;
}  // namespace

namespace {

// "(1 changed there, 2 added)", or nothing when nothing is counted.
std::string Counts(const MergeReport& m) {
  std::string parts;
  auto add = [&](int n, const char* what) {
    if (n > 0) parts += (parts.empty() ? " (" : ", ") + std::to_string(n) + what;
  };
  add(m.changedThere, " changed there");
  add(m.added, " added");
  add(m.gone, " gone");
  return parts.empty() ? parts : parts + ")";
}

bool Counted(const MergeReport& m) { return m.changedThere + m.added + m.gone > 0; }

// Why a file could not be read, after its error number: a state caught in a
// rewrite was waited for; otherwise what the reader said in brackets, or
// the error's name.
std::string WhyText(const FatalError& e) {
  if (IsPassingState(e.number)) return ", not even after 2 seconds";
  const size_t open = e.operation.find(" (");
  if (open != std::string::npos && e.operation.back() == ')')
    return ": " + e.operation.substr(open + 2, e.operation.size() - open - 3);
  return std::string(": ") + ErrorNumberText(e.number);
}

}  // namespace

std::string MergedLine(const FileReport& r) {
  return r.file + " had changed on disk: merged with your changes" + Counts(r.merged) + ".";
}

std::string LateLine(const FileReport& r) {
  return r.file + ", written to after it was replaced: merged" + Counts(r.late) + ".";
}

std::vector<std::string> Headlines(const FileReport& r) {
  std::vector<std::string> lines;
  // Other bytes with the same values (numbers in another form, say) merge
  // silently.
  if (r.fromDisk && Counted(r.merged)) lines.push_back(MergedLine(r));
  if (r.fromLate && Counted(r.late)) lines.push_back(LateLine(r));
  return lines;
}

std::vector<std::string> Notes(const FileReport& r) {
  std::vector<std::string> lines = r.merged.notes;
  lines.insert(lines.end(), r.late.notes.begin(), r.late.notes.end());
  return lines;
}

SaveDialogue::SaveDialogue(Console& c)
    : c_(c),
      row_(std::min(c.screen.row + (c.screen.column > 1 ? 1 : 0), ScreenRows - 1)),
      cursorRow_(c.screen.row),
      cursorColumn_(c.screen.column) {}

bool SaveDialogue::KeepOurs(const Conflict& conflict) {
  Clear();
  c_.MoveCursor(row_, 1);
  Say(12, "Changed here and on disk: " + Clipped(conflict.who, WhoWidth) + ", " + conflict.field);
  c_.MoveCursor(row_ + 1, 1);
  Say(7, "Yours ");
  Say(15, Clipped(conflict.ours, ValueWidth));
  Say(7, ", on disk ");
  Say(15, Clipped(conflict.theirs, ValueWidth));
  Say(7, ". Keep yours? (Y/n)");
  for (;;) {
    const std::string key = c_.WaitKey();
    if (key == "Y" || IsKey(key, EnterKey)) return true;
    if (key == "N") return false;
  }
}

bool SaveDialogue::SaveAnyway(const std::string& holders) {
  Clear();
  c_.MoveCursor(row_, 1);
  Say(12, Clipped(holders, ScreenColumns - 1));
  c_.MoveCursor(row_ + 1, 1);
  Say(7, "Their writes after the save would go to the old file. Save anyway? (y/N)");
  const bool yes = c_.WaitKey() == "Y";
  Restore();
  return yes;
}

bool SaveDialogue::Overwrite(const std::string& file, const FatalError& why) {
  Clear();
  c_.MoveCursor(row_, 1);
  Say(12, Clipped(file + " on disk cannot be read (Error " + std::to_string(why.number) + ")" + WhyText(why) + ".",
                  ScreenColumns - 1));
  c_.MoveCursor(row_ + 1, 1);
  Say(7, "Write yours over it? (y/N: N cancels the save, your edits stay)");
  for (;;) {
    const std::string key = c_.WaitKey();
    if (key == "Y") return true;
    if (key == "N" || IsKey(key, EnterKey) || IsKey(key, EscKey)) {
      Restore();
      return false;
    }
  }
}

void SaveDialogue::Report(const std::vector<FileReport>& reports, const std::vector<std::string>& notes) {
  Clear();
  c_.MoveCursor(row_, 1);
  for (const FileReport& r : reports) {
    for (const std::string& line : Headlines(r)) {
      Say(14, line);
      c_.NewLine();
    }
    for (const std::string& note : Notes(r)) {
      Say(12, note);
      c_.NewLine();
    }
  }
  for (const std::string& note : notes) {
    Say(12, Clipped(note, ScreenColumns - 1));
    c_.NewLine();
  }
  Say(7, "Press any key to continue...");
  c_.WaitKey();
  Clear();
  c_.MoveCursor(cursorRow_, cursorColumn_);
}

void SaveDialogue::Setback(const std::string& error, std::string_view afterwards) {
  // The error names its file in full, so it takes what rows it needs.
  const size_t width = ScreenColumns - 1;
  const int errorRows = std::clamp(static_cast<int>((error.size() + width - 1) / width), 1, 4);
  row_ = std::min(row_, ScreenRows - errorRows - 1);
  Clear();
  for (int r = 0; r < errorRows; ++r) {
    c_.MoveCursor(row_ + r, 1);
    const std::string rest = error.substr(std::min(error.size(), static_cast<size_t>(r) * width));
    Say(12, r + 1 < errorRows ? rest.substr(0, width) : Clipped(rest, width));
  }
  c_.MoveCursor(row_ + errorRows, 1);
  Say(14, std::string(afterwards));
  c_.MoveCursor(row_ + errorRows + 1, 1);
  Say(7, "Press any key to continue...");
  c_.WaitKey();
  Restore();
}

void SaveDialogue::Restore() {
  Clear();
  c_.MoveCursor(cursorRow_, cursorColumn_);
}

void SaveDialogue::Say(int color, const std::string& text) {
  c_.SetColor(color);
  c_.PrintText(text);
}

void SaveDialogue::Clear() {
  for (int r = row_; r <= ScreenRows; ++r) {
    c_.MoveCursor(r, 1);
    c_.PrintText(std::string(ScreenColumns, ' '));
  }
}

}  // namespace velk
