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

class RecordReader {
 public:
  // What a strict reading notes about a number field that the lenient rules
  // of the format take anyway.
  enum class Oddity {
    NoNumber,     // nothing that reads as a number: the field reads as 0
    SharesLine,   // the line goes on after the field: the next read takes the rest
    SpansLines,   // a lone line feed inside the field: it runs on into the next line
  };
  struct Note {
    int line;
    Oddity oddity;
    bool operator==(const Note&) const = default;
  };

  // Opens `name` in `dir` (found without regard to case); a missing file is
  // error 53.
  RecordReader(const std::filesystem::path& dir, std::string_view name);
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

  // The line of the read position, counted from 1 by the line feeds read.
  int Line() const { return line_; }
  // The line on which the last field read began.
  int FieldLine() const { return fieldLine_; }
  // True when the read position stands on a Ctrl-Z.
  bool AtEndMark();
  // Stops with a fatal error about the last field read, naming its line.
  [[noreturn]] void RefuseField(int number, std::string operation) const;
  // Number fields read from now on add their oddities to `notes`.
  void KeepNotes(std::vector<Note>* notes) { notes_ = notes; }

 private:
  int Peek();   // next byte, or -1 at the end; 0x1A is returned as is
  int Next();   // consumes and returns the next byte, -1 at the end
  bool Fill();
  [[noreturn]] void PastEnd();
  void NoteNumberField(const std::string& field, bool spansLines, int end);

  std::filesystem::path path_;
  int fd_ = -1;
  std::vector<char> buffer_;
  size_t pos_ = 0;
  size_t len_ = 0;
  bool eof_ = false;
  int line_ = 1;
  int fieldLine_ = 1;
  std::vector<Note>* notes_ = nullptr;
};

}  // namespace velk
