#include "save/save_dialogue.h"

#include <algorithm>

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
    : c_(c), row_(std::min(c.screen.row, ScreenRows - 1)), cursorRow_(c.screen.row), cursorColumn_(c.screen.column) {}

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

bool SaveDialogue::Overwrite(const std::string& file, int errorNumber) {
  Clear();
  c_.MoveCursor(row_, 1);
  Say(12, file + " on disk cannot be read (Error " + std::to_string(errorNumber) + "), not even after 2 seconds.");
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

void SaveDialogue::Report(const std::vector<FileReport>& reports) {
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
