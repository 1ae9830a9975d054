#pragma once
// Sequential reading of a record file, number field by number field, string
// field or whole line. Byte 0x1A counts as the end of the file. Streams
// through a fixed buffer, so files of any size read in constant memory.
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velk {

// Every byte of `name` in `dir`, read through a RecordReader (the same open
// rules and errors): the contents a merge compares and parses.
std::string ReadFileBytes(const std::filesystem::path& dir, std::string_view name);

class RecordReader {
 public:
  // What a strict reading notes about a number field that the lenient rules
  // of the format take anyway.
  enum class Oddity {
    NoNumber,    // nothing that reads as a number: the field reads as 0
    SharesLine,  // the line goes on after the field: the next read takes the rest
    SpansLines,  // a lone line feed inside the field: it runs on into the next line
  };
  struct Note {
    int line;
    Oddity oddity;
    bool operator==(const Note&) const = default;
  };

  // Opens `name` in `dir` (found without regard to case) under the link rule
  // of data_file.h; a missing file is error 53, one beyond the size limit of
  // its name (size_limit.h) error 7, found before it is read.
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
  // Reads past the rest of the current line as ReadLineField does, without
  // keeping it: memory stays flat however long the line is.
  void SkipLineField();
  bool AtEndOfFile();

  // Block access for streaming copies. Unread() gives the bytes read from
  // the file and not yet consumed, reading the next block when none are
  // left; it is empty only at the real end of the file (0x1A is an ordinary
  // byte here). The view is valid until the next read of any kind.
  std::string_view Unread();
  void Consume(size_t count);  // at most Unread().size()
  // Where the read position stands, counted in bytes from the file's start.
  off_t Position() const { return offset_ - static_cast<off_t>(len_ - pos_); }
  // Consumes a CR and one line feed right after it, when the read position
  // is at a CR (the end of a line read with Unread).
  void SkipLineEnd();
  void Close();

  // For a file that may grow while it is read (the game appends to its
  // message file): once Unread() came back empty, how the file now at the
  // reader's name compares with what was read. Grown lets reading go on
  // with the new bytes; Replaced is another file at the name, or one shorter
  // than what was read.
  enum class Since { Same, Grown, Replaced };
  Since Recheck();

  const std::filesystem::path& Path() const { return path_; }
  // The open file, for keeping it in the backup; -1 once closed.
  int Fd() const { return fd_; }

  // The line of the read position, counted from 1 by the line feeds the
  // field reads have read (Consume does not count them).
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
  int Peek();  // next byte, or -1 at the end; 0x1A is returned as is
  int Next();  // consumes and returns the next byte, -1 at the end
  bool Fill();
  void TakeLine(std::string* keep);  // the rest of the line, kept or dropped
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
  off_t offset_ = 0;            // bytes read from the file so far
  std::optional<off_t> limit_;  // the most bytes read of the file
};

}  // namespace velk
