#pragma once
// The message purge as a stream: the game's message file in, the same file
// out without the messages addressed to some aliases.
#include <sys/types.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velk {

class Progress;
class RecordReader;
class RecordWriter;

// Copies `in` to `out` without the messages addressed to any of `aliases`,
// in one pass. A line equal to an alias starts a message: that line, one
// more line, a count line read as a number field, and that many lines; it is
// dropped whole. A line equal to "f" followed by an alias becomes "f|x" and
// is then tested like any other line. Every other line is kept, followed by
// CR LF. Lines are compared whole, byte for byte, but never held whole: they
// are compared and copied in pieces straight from the reader's blocks, so
// memory stays flat however long a line is. A Ctrl-Z ends the file, as it
// does for the game: nothing after it is read or written. A file that ends
// inside a dropped message is error 62.
//
// The file may still grow while it is read (the game appends to it): Stream
// goes as far as the file goes now and can be called again once the reader
// reads on; Finish ends the last line once nothing more is coming.
class MessagePurge {
 public:
  MessagePurge(RecordReader& in, RecordWriter& out, const std::vector<std::string>& aliases);

  // Filters what the reader has up to its end (or to a Ctrl-Z).
  void Stream();
  // True once a Ctrl-Z ended the file: what follows does not count.
  bool Ended() const { return ended_; }
  // True between lines, where the file can end without a line being cut.
  bool BetweenLines() const { return state_ == State::LineStart; }
  // The file has ended: a last line without its line end is ended.
  void Finish();
  // The lines of the messages dropped so far.
  long LinesTaken() const { return linesTaken_; }
  // Stream tells `progress` how far into the file it has come.
  void ReportTo(Progress* progress) { progress_ = progress; }

 private:
  // Where the scan stands, also between two blocks.
  enum class State {
    LineStart,  // before the first byte of a line
    Undecided,  // in a line still short enough to be an alias or a mention (head_)
    Keeping,    // in a line known to be kept, its bytes so far written or spanned
    KeptCr,     // after the CR of a kept line: its LF follows, or one is added
    MarkedCr,   // after the CR of a line written as the mark: an LF after it goes
  };
  enum class Kind { Kept, Marked, Dropped };

  bool MayMatch(size_t size, char first) const;
  Kind Lookup(std::string_view line) const;
  Kind Classify(std::string_view head, std::string_view rest) const;
  void Survey(std::string_view block);
  size_t LineEnd(std::string_view block, size_t from) const;
  size_t SkipKeptLines(std::string_view block, size_t from) const;
  void SkipLine();
  bool Scan(std::string_view block);
  void DropMessage();

  RecordReader& in_;
  RecordWriter& out_;
  // Looked up by a view of the line, without a copy of it.
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  // Every alias (Dropped) and every mention, "f" and an alias (Marked, or
  // Dropped when the mark itself is an alias deleted): a line found here is
  // what its entry says, any other is kept.
  std::unordered_map<std::string, Kind, Hash, std::equal_to<>> lines_;
  mutable std::string joined_;             // an undecided line's head and rest, joined
  size_t longest_ = 0;                     // the longest line that can match
  std::vector<uint8_t> matchLength_;       // by length: 1 when an alias or a mention has it
  std::array<uint8_t, 256> matchStart_{};  // by first byte: 1 when an alias or a mention has it
  State state_ = State::LineStart;
  std::string head_;  // the start of an undecided line from earlier blocks
  bool ended_ = false;
  // The line ends of the bytes the reader holds, found once for each block
  // it reads however often the scan stops in it: for [surveyFrom_,
  // surveyTo_) (positions in the file), a bit for every CR and where the
  // first Ctrl-Z stands (-1: none).
  off_t surveyFrom_ = 0, surveyTo_ = 0, ctrlZAt_ = -1;
  std::vector<uint64_t> crBits_;
  off_t blockFrom_ = 0;  // the file position of the block being scanned
  Progress* progress_ = nullptr;
  long linesTaken_ = 0;
};

}  // namespace velk
