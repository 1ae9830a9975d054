#pragma once
// Sequential reading of a record file, number field by number field, string
// field or whole line. Byte 0x1A counts as the end of the file. Streams
// through a fixed buffer, so files of any size read in constant memory.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace velk {

// Every byte of `name` in `dir`, read through a RecordReader (the same open
// rules and errors): the contents a merge compares and parses.
std::string ReadFileBytes(const std::filesystem::path& dir, std::string_view name);

class RecordReader {
 public:
  // Opens `name` in `dir` (found without regard to case); a missing file is
  // error 53.
  RecordReader(const std::filesystem::path& dir, std::string_view name);
  // Reads `bytes`, a file's contents read before; errors name `path`.
  struct InMemory {};
  RecordReader(InMemory, std::string_view bytes, std::filesystem::path path);
  ~RecordReader();
  RecordReader(const RecordReader&) = delete;
  RecordReader& operator=(const RecordReader&) = delete;

  double ReadNumberField();
  std::string ReadStringField();
  std::string ReadLineField();
  // The same, into `line`, reusing its storage (for long streams of lines).
  void ReadLineField(std::string& line);
  bool AtEndOfFile();
  // Hands every byte from the read position to the real end of the file to
  // `sink`, piece by piece, 0x1A included: a rewrite that stops reading at an
  // end-of-file mark still keeps what follows it.
  void CopyRest(const std::function<void(std::string_view)>& sink);
  void Close();

  const std::filesystem::path& Path() const { return path_; }

 private:
  int Peek();   // next byte, or -1 at the end; 0x1A is returned as is
  int Next();   // consumes and returns the next byte, -1 at the end
  bool Fill();
  [[noreturn]] void PastEnd() const;

  std::filesystem::path path_;
  int fd_ = -1;
  std::vector<char> buffer_;
  size_t pos_ = 0;
  size_t len_ = 0;
  bool eof_ = false;
};

}  // namespace velk
