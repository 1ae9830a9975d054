#include "roster/message_purge.h"

#include <cstring>
#include <string>

#include "recordfile/record_reader.h"
#include "recordfile/record_writer.h"

namespace velk {

namespace {

constexpr char CtrlZ = 0x1A;
constexpr std::string_view DeletedAliasMark = "f|x";

// Where the line from `from` ends in `bytes`: at its CR or at `stop` (the
// block's first Ctrl-Z, or its size), or npos when it runs on past the block.
size_t LineEnd(std::string_view bytes, size_t from, size_t stop) {
  const void* cr = std::memchr(bytes.data() + from, '\r', stop - from);
  if (cr) return static_cast<size_t>(static_cast<const char*>(cr) - bytes.data());
  return stop < bytes.size() ? stop : std::string_view::npos;
}

class Purge {
 public:
  Purge(RecordReader& in, RecordWriter& out, std::string_view alias)
      : in_(in), out_(out), alias_(alias), mention_("f" + std::string(alias)) {}

  void Run() {
    for (;;) {
      std::string_view block = in_.Unread();
      if (block.empty()) return AtFileEnd();
      if (!Scan(block)) return;
    }
  }

 private:
  // Where the scan stands, also between two blocks.
  enum class State {
    LineStart,  // before the first byte of a line
    Undecided,  // in a line still short enough to be the alias or the mention (head_)
    Keeping,    // in a line known to be kept, its bytes so far written or spanned
    KeptCr,     // after the CR of a kept line: its LF follows, or one is added
    MarkedCr,   // after the CR of a line written as the mark: an LF after it goes
  };
  enum class Kind { Kept, Marked, Dropped };

  // The line made of `head` and `rest`, compared whole with the alias and
  // the mention. The mark is made first; the marked line is then tested
  // like any other.
  Kind Classify(std::string_view head, std::string_view rest) const {
    auto is = [&](std::string_view x) {
      return head.size() + rest.size() == x.size() && x.substr(0, head.size()) == head && x.substr(head.size()) == rest;
    };
    if (is(mention_)) return alias_ == DeletedAliasMark ? Kind::Dropped : Kind::Marked;
    return is(alias_) ? Kind::Dropped : Kind::Kept;
  }

  bool Scan(std::string_view block);
  void AtFileEnd();
  void DropMessage();
  void CopyRest();

  RecordReader& in_;
  RecordWriter& out_;
  std::string_view alias_;
  std::string mention_;   // the longest line that can match
  State state_ = State::LineStart;
  std::string head_;      // the start of an undecided line from earlier blocks
};

// Scans one block, which starts at the reader's position. Kept bytes gather
// as one span of the block, [span, i), written in one piece when something
// else has to be written or the block ends. Returns false once the Ctrl-Z
// that ends the file was met and the rest copied.
bool Purge::Scan(std::string_view block) {
  size_t i = 0, span = 0, lineStart = 0;
  // Only the first Ctrl-Z counts: the scan stops there.
  const void* mark = std::memchr(block.data(), CtrlZ, block.size());
  const size_t stop = mark ? static_cast<size_t>(static_cast<const char*>(mark) - block.data()) : block.size();
  auto flush = [&](size_t end) {
    if (end > span) out_.WriteText(block.substr(span, end - span));
    span = end;
  };
  while (i < block.size()) {
    switch (state_) {
      case State::KeptCr:
        if (block[i] == '\n') {
          ++i;
        } else {
          flush(i);
          out_.WriteText("\n");
        }
        state_ = State::LineStart;
        continue;
      case State::MarkedCr:
        if (block[i] == '\n') span = ++i;
        state_ = State::LineStart;
        continue;
      case State::LineStart:
        if (block[i] == CtrlZ) {
          flush(i);
          in_.Consume(i);
          CopyRest();
          return false;
        }
        lineStart = i;
        state_ = State::Undecided;
        continue;
      case State::Undecided:
      case State::Keeping:
        break;
    }
    const size_t end = LineEnd(block, i, stop);
    if (end == std::string_view::npos) {
      if (state_ == State::Undecided) {
        if (head_.size() + (block.size() - lineStart) > mention_.size()) {
          // Longer than both: kept, and copied on in pieces.
          out_.WriteText(head_);
          head_.clear();
          state_ = State::Keeping;
        } else {
          flush(lineStart);
          head_.append(block.substr(lineStart));
          span = block.size();
        }
      }
      i = block.size();
      break;
    }
    const Kind kind = state_ == State::Keeping ? Kind::Kept : Classify(head_, block.substr(lineStart, end - lineStart));
    if (kind == Kind::Dropped) {
      flush(lineStart);
      head_.clear();
      in_.Consume(end);
      DropMessage();
      state_ = State::LineStart;
      return true;
    }
    if (kind == Kind::Marked) {
      flush(lineStart);
      out_.WriteText(DeletedAliasMark);
      out_.EndRecordLine();
      span = end;
    } else {
      out_.WriteText(head_);   // a line begun in an earlier block
      if (block[end] == CtrlZ) {
        flush(end);
        out_.EndRecordLine();
      }
    }
    head_.clear();
    if (block[end] == CtrlZ) {
      i = end;
      state_ = State::LineStart;
    } else {
      i = end + 1;
      if (kind == Kind::Marked) span = i;
      state_ = kind == Kind::Marked ? State::MarkedCr : State::KeptCr;
    }
  }
  flush(block.size());
  in_.Consume(block.size());
  return true;
}

// The file ended without a line end after the last line.
void Purge::AtFileEnd() {
  switch (state_) {
    case State::Undecided:
      switch (Classify(head_, {})) {
        case Kind::Kept:
          out_.WriteText(head_);
          out_.EndRecordLine();
          break;
        case Kind::Marked:
          out_.WriteText(DeletedAliasMark);
          out_.EndRecordLine();
          break;
        case Kind::Dropped:
          DropMessage();   // nothing is left of it: error 62
          break;
      }
      break;
    case State::Keeping:
      out_.EndRecordLine();
      break;
    case State::KeptCr:
      out_.WriteText("\n");
      break;
    case State::LineStart:
    case State::MarkedCr:
      break;
  }
}

// At the line end of an alias line: the rest of the message goes.
void Purge::DropMessage() {
  in_.SkipLineEnd();
  in_.SkipLineField();
  const double count = in_.ReadNumberField();
  for (double n = 1; n <= count; ++n) in_.SkipLineField();
}

// The game stops reading at a Ctrl-Z too; whatever lies behind one is not
// ours to drop, so it is kept byte for byte.
void Purge::CopyRest() {
  for (std::string_view rest = in_.Unread(); !rest.empty(); rest = in_.Unread()) {
    out_.WriteText(rest);
    in_.Consume(rest.size());
  }
}

}  // namespace

void PurgeMessages(RecordReader& in, RecordWriter& out, std::string_view alias) { Purge(in, out, alias).Run(); }

}  // namespace velk
