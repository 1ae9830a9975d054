#pragma once
// What a save says and asks below the screen when a file it replaces was
// changed on disk meanwhile: a question for each value both sides changed,
// and after the save what was merged.
#include <string>
#include <string_view>
#include <vector>

#include "base/fatal_error.h"
#include "console/console.h"
#include "program/merge.h"

namespace velk {

// What the merges of one file did. Only a merge that took place has its
// line; notes stand either way.
struct FileReport {
  std::string file;
  bool fromDisk = false;  // merged with the file on disk
  MergeReport merged;
  bool fromLate = false;  // merged with writes into the file it replaced
  MergeReport late;
};

// The line that says what came from the disk.
std::string MergedLine(const FileReport& r);
// The line that says what came from writes into the replaced file.
std::string LateLine(const FileReport& r);
// The lines of the merges that took place and brought something in.
std::vector<std::string> Headlines(const FileReport& r);
// What could not be merged, or was done instead, one line each.
std::vector<std::string> Notes(const FileReport& r);

// The questions and messages stand below the screen, from the row the
// cursor was on when the save began (the next one when text stands before
// the cursor, so that no menu row or answer is written over), two rows at
// most for a question; each one replaces the one before it, so all stay
// within 24 rows.
class SaveDialogue {
 public:
  explicit SaveDialogue(Console& c);
  // Names the player (or monster, or file) and the field; Enter or Y keeps
  // the sysop's value, N takes the disk's.
  bool KeepOurs(const Conflict& conflict);
  // `holders` says who holds a file the save replaces open; Y saves all the
  // same, any other key declines (and leaves the rows blank again).
  bool SaveAnyway(const std::string& holders);
  // `file` on disk could not be read (`why`: caught mid-rewrite for longer
  // than the patience, larger than its limit, another user's link, ...): Y
  // writes the sysop's version over it; N (or Enter, Esc) cancels the save,
  // and the rows are blank again.
  bool Overwrite(const std::string& file, const FatalError& why);
  // What was merged, and a key to go on; then the rows are blank again and
  // the cursor back where the save found it, so what the screen says next
  // stands where it would have stood without the report.
  // `notes` follow, one line each (what else went wrong but lost nothing).
  void Report(const std::vector<FileReport>& reports, const std::vector<std::string>& notes = {});
  // Why a save or a screen could not go on, then `afterwards` (what became
  // of the session), and a key to go on; then the rows are blank again.
  void Setback(const std::string& error, std::string_view afterwards);

 private:
  void Say(int color, const std::string& text);
  void Clear();
  void Restore();

  Console& c_;
  int row_;
  int cursorRow_, cursorColumn_;  // where the save found the cursor
};

}  // namespace velk
