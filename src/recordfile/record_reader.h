#pragma once
// Sequential reading of a record file, number field by number field, string
// field or whole line. Byte 0x1A counts as the end of the file. Streams
// through a fixed buffer, so files of any size read in constant memory.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace velk {

class RecordReader {
 public:
  // Opens `name` in `dir` (found without regard to case) under the link rule
  // of data_file.h; a missing file is error 53.
  RecordReader(const std::filesystem::path& dir, std::string_view name);
  ~RecordReader();
  RecordReader(const RecordReader&) = delete;
  RecordReader& operator=(const RecordReader&) = delete;

  double ReadNumberField();
  std::string ReadStringField();
  std::string ReadLineField();
  // Reads past the rest of the current line as ReadLineField does, without
  // keeping it: memory stays flat however long the line is.
  void SkipLineField();
  bool AtEndOfFile();

  // Block access for streaming copies. Unread() gives the bytes read from
  // the file and not yet consumed, reading the next block when none are
  // left; it is empty only at the real end of the file (0x1A is an ordinary
  // byte here). The view is valid until the next read of any kind.
  std::string_view Unread();
  void Consume(size_t count);   // at most Unread().size()
  // Consumes a CR and one line feed right after it, when the read position
  // is at a CR (the end of a line read with Unread).
  void SkipLineEnd();
  void Close();

  const std::filesystem::path& Path() const { return path_; }

 private:
  int Peek();   // next byte, or -1 at the end; 0x1A is returned as is
  int Next();   // consumes and returns the next byte, -1 at the end
  bool Fill();
  void TakeLine(std::string* keep);   // the rest of the line, kept or dropped
  [[noreturn]] void PastEnd() const;

  std::filesystem::path path_;
  int fd_ = -1;
  std::vector<char> buffer_;
  size_t pos_ = 0;
  size_t len_ = 0;
  bool eof_ = false;
};

}  // namespace velk
