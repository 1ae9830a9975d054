/*
 * Parses fields out of a block buffer that is refilled from the file or preloaded from memory.
 * Field reads go byte by byte through Peek and Next, while line and block reads take whole runs of
 * the buffer; all of them share one read position, so they can be mixed. Field and line reads stop
 * before a Ctrl-Z without consuming it, so every later one meets the same end, whereas Unread and
 * Consume pass through it.
 */
#include "recordfile/record_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/fatal_error.h"
#include "base/number_text.h"
#include "recordfile/data_file.h"
#include "recordfile/file_detail.h"
#include "recordfile/file_system.h"
#include "recordfile/size_limit.h"
#include "recordfile/syscalls.h"

namespace velk {

namespace {
constexpr size_t BufferSize = 64 * 1024;
constexpr int CtrlZ = 0x1A;
constexpr size_t NumberFieldLimit = 255;

bool IsEnd(int ch) { return ch < 0 || ch == CtrlZ; }
}  // namespace

RecordReader::RecordReader(const std::filesystem::path& dir, std::string_view name)
    : path_(ResolveName(dir, name)), fd_(OpenForReading(path_)), limit_(SizeLimitOf(name)) {
  // What the file says of its size is checked first, so that a huge (or
  // sparse) file is refused before anything of it is held.
  struct stat st {};
  if (limit_ && sys::Fstat(fd_, &st) == 0 && st.st_size > *limit_) {
    // The destructor does not run when a constructor throws, so the descriptor is closed by hand.
    Close();
    RefuseOversized(path_, *limit_);
  }
  buffer_.resize(BufferSize);
}

// With eof_ set from the start, Fill never looks for a descriptor. offset_ is the full length so
// that Position works: 10 bytes with 4 consumed gives 10 - (10 - 4) = 4.
RecordReader::RecordReader(InMemory, std::string_view bytes, std::filesystem::path path)
    : path_(std::move(path)),
      buffer_(bytes.begin(), bytes.end()),
      len_(bytes.size()),
      eof_(true),
      offset_(static_cast<off_t>(bytes.size())) {}

RecordReader::~RecordReader() { Close(); }

std::string ReadFileBytes(const std::filesystem::path& dir, std::string_view name) {
  RecordReader in(dir, name);
  std::string bytes;
  for (std::string_view piece = in.Unread(); !piece.empty(); piece = in.Unread()) {
    bytes.append(piece);
    in.Consume(piece.size());
  }
  return bytes;
}

void RecordReader::Close() {
  if (fd_ >= 0) {
    // Nothing was written, so a failing close loses nothing.
    sys::Close(fd_);
    fd_ = -1;
  }
  eof_ = true;
  pos_ = len_ = 0;
}

// Overwrites the buffer, so callers come here only once pos_ has reached len_. At the end of the
// file pos_ and len_ stay as they are, which keeps Position equal to offset_.
bool RecordReader::Fill() {
  if (eof_ || fd_ < 0) return false;
  for (;;) {
    ssize_t n = sys::Read(fd_, buffer_.data(), buffer_.size());
    if (n > 0) {
      pos_ = 0;
      len_ = static_cast<size_t>(n);
      offset_ += n;
      // A file that grows past its limit while it is read.
      if (limit_ && offset_ > *limit_) RefuseOversized(path_, *limit_);
      return true;
    }
    if (n == 0) {
      eof_ = true;
      return false;
    }
    if (errno != EINTR) detail::ThrowErrno(errno, "read", path_);
  }
}

int RecordReader::Peek() {
  if (pos_ >= len_ && !Fill()) return -1;
  return static_cast<unsigned char>(buffer_[pos_]);
}

int RecordReader::Next() {
  int ch = Peek();
  if (ch >= 0) ++pos_;
  if (ch == '\n') ++line_;
  return ch;
}

void RecordReader::PastEnd() {
  ThrowFatal(InputPastEnd, AtEndMark() ? "read (a Ctrl-Z ends the file)" : "read", path_.string(), line_);
}

bool RecordReader::AtEndMark() { return Peek() == CtrlZ; }

// Uses fieldLine_ because reading the field may already have moved line_ past its line end.
void RecordReader::RefuseField(int number, std::string operation) const {
  ThrowFatal(number, std::move(operation), path_.string(), fieldLine_);
}

// `end` is the byte the field stopped at (after the blanks behind it); the
// next field shares the line unless that is its end or a line feed passed.
void RecordReader::NoteNumberField(const std::string& field, bool spansLines, int end) {
  // A field starting with & is exempt from the digit check.
  const bool based = !field.empty() && field[0] == '&';
  if (!based && field.find_first_of("0123456789") == std::string::npos)
    notes_->push_back({fieldLine_, Oddity::NoNumber});
  if (spansLines) notes_->push_back({fieldLine_, Oddity::SpansLines});
  if (!IsEnd(end) && end != '\r' && line_ == fieldLine_) notes_->push_back({fieldLine_, Oddity::SharesLine});
}

// A field ends at a comma, space, CR or the end. From "12 ,7" the first call returns 12 and takes
// the blank and the comma, so the next starts at 7; from "12 7" it stops before the 7, which is
// left for the next call.
double RecordReader::ReadNumberField() {
  while (Peek() == ' ') Next();
  if (IsEnd(Peek())) PastEnd();
  fieldLine_ = line_;
  std::string field;
  bool spansLines = false;
  int ch;
  for (;;) {
    ch = Peek();
    if (IsEnd(ch) || ch == ',' || ch == ' ' || ch == '\r') break;
    Next();
    // Tabs and lone line feeds inside a field are passed over.
    spansLines = spansLines || ch == '\n';
    if (ch == '\t' || ch == '\n') continue;
    field.push_back(static_cast<char>(ch));
    // A longer field is cut here, and its remaining characters are read as the next field.
    if (field.size() == NumberFieldLimit) {
      ch = Peek();
      break;
    }
  }
  if (!IsEnd(ch)) {
    while ((ch = Peek()) == ' ' || ch == '\t' || ch == '\n') Next();
    if (ch == '\r') {
      Next();
      if (Peek() == '\n') Next();
    } else if (ch == ',') {
      Next();
    }
  }
  if (notes_ != nullptr) NoteNumberField(field, spansLines, ch);
  return TextToNumber(field);
}

// Quotes keep commas, tabs and line ends as text: "a,b" in quotes is one field. Without quotes,
// tabs and line feeds are dropped but spaces before the comma stay.
std::string RecordReader::ReadStringField() {
  while (Peek() == ' ') Next();
  if (IsEnd(Peek())) PastEnd();
  fieldLine_ = line_;
  std::string field;
  int ch;
  if (Peek() == '"') {
    Next();
    while (!IsEnd(ch = Peek()) && ch != '"') field.push_back(static_cast<char>(Next()));
    // A quote left open takes everything up to the end and is no error.
    if (IsEnd(ch)) return field;
    Next();  // the closing quote
    while ((ch = Peek()) == ' ' || ch == '\t' || ch == '\n') Next();
  } else {
    while (!IsEnd(ch = Peek()) && ch != ',' && ch != '\r') {
      Next();
      if (ch != '\t' && ch != '\n') field.push_back(static_cast<char>(ch));
    }
  }
  if (ch == ',') {
    Next();
  } else if (ch == '\r') {
    Next();
    if (Peek() == '\n') Next();
  }
  return field;
}

std::string RecordReader::ReadLineField() {
  std::string line;
  TakeLine(&line);
  return line;
}

void RecordReader::SkipLineField() { TakeLine(nullptr); }

// A null `keep` skips the line with the same position and line counting.
void RecordReader::TakeLine(std::string* keep) {
  if (IsEnd(Peek())) PastEnd();
  fieldLine_ = line_;
  // Whole runs of the buffer at a time: message files hold long lines.
  for (;;) {
    if (pos_ >= len_ && !Fill()) return;
    const char* start = buffer_.data() + pos_;
    size_t avail = len_ - pos_;
    const void* cr = std::memchr(start, '\r', avail);
    size_t run = cr ? static_cast<size_t>(static_cast<const char*>(cr) - start) : avail;
    // A Ctrl-Z before the CR shortens the run, so the line ends there.
    if (const void* end = std::memchr(start, CtrlZ, run))
      run = static_cast<size_t>(static_cast<const char*>(end) - start);
    if (keep) keep->append(start, run);
    // Lone line feeds stay in the line but still count as lines.
    for (const char* lf = start; (lf = static_cast<const char*>(std::memchr(lf, '\n', start + run - lf))); ++lf)
      ++line_;
    pos_ += run;
    // A run shorter than the buffered bytes means a CR or Ctrl-Z was found: with 10 bytes and a CR
    // at index 4, run is 4. Otherwise the line goes on in the next block.
    if (run < avail) break;
  }
  SkipLineEnd();
}

void RecordReader::SkipLineEnd() {
  if (Peek() == '\r') {
    Next();
    // Peek refills if the CR was the last byte of a block, so a CR LF split between two reads is
    // still taken whole.
    if (Peek() == '\n') Next();
  }
}

bool RecordReader::AtEndOfFile() { return IsEnd(Peek()); }

std::string_view RecordReader::Unread() {
  if (pos_ >= len_ && !Fill()) return {};
  return std::string_view(buffer_.data() + pos_, len_ - pos_);
}

void RecordReader::Consume(size_t count) { pos_ += std::min(count, len_ - pos_); }

// Compares the size now with the bytes read: after 100 bytes, a size of 100 is Same, 140 Grown and
// 80 Replaced. A reader without a descriptor, closed or in memory, reports Replaced.
RecordReader::Since RecordReader::Recheck() {
  struct stat now {
  }, mine{};
  if (fd_ < 0 || sys::Stat(path_.c_str(), &now) != 0 || sys::Fstat(fd_, &mine) != 0) return Since::Replaced;
  if (now.st_dev != mine.st_dev || now.st_ino != mine.st_ino || now.st_size < offset_) return Since::Replaced;
  if (now.st_size == offset_) return Since::Same;
  // Fill refuses to read while eof_ is set, so it must be cleared before the new bytes can be
  // reached.
  eof_ = false;
  return Since::Grown;
}

}  // namespace velk
