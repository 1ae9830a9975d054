#pragma once
// Writing a record file. The new contents go to a temporary file beside the
// target; Commit() flushes it to disk, gives it the old file's permission
// bits and renames it over the target in one step. A writer destroyed without
// Commit() removes its temporary file, so the old contents stay whole.
#include <filesystem>
#include <string>
#include <string_view>

namespace velk {

class RecordWriter {
 public:
  // Prepares to replace `name` in `dir` (found without regard to case; a
  // symbolic link is kept and the file it points to is replaced).
  // A read-only target is error 75, a missing directory 76.
  RecordWriter(const std::filesystem::path& dir, std::string_view name);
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
  void WriteTextLine(std::string_view text) { WriteText(text); EndRecordLine(); }
  void WriteNumberLine(double value, int digits) { WriteNumber(value, digits); EndRecordLine(); }

  void Commit();

  const std::filesystem::path& Target() const { return target_; }

 private:
  void Put(std::string_view bytes);
  void Flush();
  void Abandon() noexcept;
  [[noreturn]] void Fail(const char* operation);

  std::filesystem::path target_;
  std::filesystem::path temp_;
  std::string buffer_;
  int fd_ = -1;
  size_t column_ = 0;
  bool lastWasCr_ = false;  // a CR LF may be split across two writes
  bool committed_ = false;
};

}  // namespace velk
