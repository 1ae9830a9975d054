#include "save/save_dialogue.h"

#include <algorithm>

namespace velk {

namespace {
// The longest a name or value may take in a question, so it fits one row.
constexpr size_t WhoWidth = 30;
constexpr size_t ValueWidth = 20;
}  // namespace

std::string MergedLine(const FileReport& r) {
  const MergeReport& m = r.merged;
  std::string parts;
  auto add = [&](int n, const char* what) {
    if (n > 0) parts += (parts.empty() ? " (" : ", ") + std::to_string(n) + what;
  };
  add(m.changedThere, " changed there");
  add(m.added, " added");
  add(m.gone, " gone");
  return r.file + " had changed on disk: merged with your changes" + (parts.empty() ? parts : parts + ")") + ".";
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

bool SaveDialogue::SaveAnyway(const std::string& holders) {
  Clear();
  c_.MoveCursor(row_, 1);
  Say(12, Clipped(holders, ScreenColumns - 1));
  c_.MoveCursor(row_ + 1, 1);
  Say(7, "Their writes after the save would go to the old file. Save anyway? (y/N)");
  if (c_.WaitKey() == "Y") return true;
  Clear();
  c_.MoveCursor(cursorRow_, cursorColumn_);
  return false;
}

void SaveDialogue::Report(const std::vector<FileReport>& reports, const std::vector<std::string>& notes) {
  Clear();
  c_.MoveCursor(row_, 1);
  for (const FileReport& r : reports) {
    Say(14, MergedLine(r));
    c_.NewLine();
    for (const std::string& note : r.merged.notes) {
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

void SaveDialogue::Setback(const std::string& error) {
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
  Say(14, "Nothing is lost: your changes are kept. Save again, or quit without saving.");
  c_.MoveCursor(row_ + errorRows + 1, 1);
  Say(7, "Press any key to continue...");
  c_.WaitKey();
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
