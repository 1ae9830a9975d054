#pragma once
// Writing a record file. The new contents go to a temporary file beside the
// target, created afresh and given its permissions (the permission rule of
// data_file.h) before anything is written; Commit() flushes it to disk and
// renames it over the target in one step, then syncs the folder (or leaves
// that to the open DirectorySyncBatch of a save). A writer destroyed without
// Commit() removes its temporary file, so the old contents stay whole.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "recordfile/data_file.h"

namespace velk {

// Commit() held back its rename: the last look before it found the file to
// replace no longer as it was read. Nothing was replaced.
struct RenameWithheld {};

class RecordWriter {
 public:
  // Prepares to replace `name` in `dir` (found without regard to case; a
  // symbolic link that the link rule follows is kept and the file it points
  // to is replaced). A read-only target or a refused link is error 75, a
  // missing directory 76. The temporary file is hidden and named after the
  // target and this process.
  RecordWriter(const std::filesystem::path& dir, std::string_view name);
  // The same with the temporary file under the fixed name `workName`, beside
  // the target; whatever stands at that name is removed first.
  RecordWriter(const std::filesystem::path& dir, std::string_view name, std::string_view workName);
  // Adds to the end of `file` in place, as the game adds to its message
  // file, with no temporary file: for what belongs after a file this run
  // has just put in place, whose status is `written`. Another file standing
  // there now is error 75. Commit() adds the bytes, in one write, and puts
  // them on the disk; a writer abandoned adds nothing.
  struct Appending {};
  RecordWriter(Appending, const std::filesystem::path& file, const struct stat& written);
  // Formats into `into` alone, with no file at all; Commit() does nothing
  // more: the bytes a file would get, for keeping elsewhere.
  struct InMemory {};
  RecordWriter(InMemory, std::string* into);
  ~RecordWriter();
  RecordWriter(const RecordWriter&) = delete;
  RecordWriter& operator=(const RecordWriter&) = delete;

  void WriteNumber(double value, int digits);
  void WriteText(std::string_view text);
  // Blanks up to the next multiple of 14 columns (1 to 14 of them), where
  // the second value of a two-value line starts.
  void WriteZoneGap();
  void EndRecordLine();
  // A text line and a number line, the two common cases.
  void WriteTextLine(std::string_view text) {
    WriteText(text);
    EndRecordLine();
  }
  void WriteNumberLine(double value, int digits) {
    WriteNumber(value, digits);
    EndRecordLine();
  }

  // Puts everything written so far on the disk (a later Commit then has
  // nothing left to flush), so that the moment between a last look at the
  // file being replaced and the rename over it stays short.
  void Sync();
  void Commit();
  // Commit() calls `lastLook` once the new file is on disk, right before
  // the rename and with nothing else between them; when it returns false,
  // the new file is removed and Commit() throws RenameWithheld.
  void LookLastBeforeRename(std::function<bool()> lastLook) { lastLook_ = std::move(lastLook); }

  // Gives the new file the owner, group and mode of `kept` instead of those
  // of the file it replaces: a file put back from a backup, or recreated in
  // place of one deleted, is the one it was. Before anything is written.
  void TakePermissionsOf(const struct stat& kept);

  // From now on every byte written is appended to `copy` as well: the
  // contents the file will hold, for a later comparison with the disk.
  void CopyTo(std::string* copy) { copy_ = copy; }

  const std::filesystem::path& Target() const { return target_; }
  // The status of the file put in place, once committed.
  const struct stat& Written() const { return written_; }

  // Takes the permission bits `bits` from the new file, on top of the
  // permission rule, before anything is written to it: for a file that must
  // be as closed as another one.
  void ClearPermissions(mode_t bits);

 private:
  void Prepare();
  void Put(std::string_view bytes);
  void Flush();
  void WriteAll(std::string_view bytes);
  void Abandon() noexcept;
  [[noreturn]] void Fail(const char* operation);

  DataFile replaced_;
  std::filesystem::path target_;
  std::filesystem::path temp_;
  std::string buffer_;
  int fd_ = -1;
  size_t column_ = 0;
  bool lastWasCr_ = false;  // a CR LF may be split across two writes
  bool committed_ = false;
  bool synced_ = false;     // nothing written since the last Sync
  bool appending_ = false;  // writes go straight into the target
  bool inMemory_ = false;   // no file: only the copy is written
  struct stat written_ {};
  std::string* copy_ = nullptr;
  std::function<bool()> lastLook_;
};

}  // namespace velk
