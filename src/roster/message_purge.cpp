#include "roster/message_purge.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "recordfile/record_reader.h"
#include "recordfile/record_writer.h"

namespace velk {

namespace {

constexpr char CtrlZ = 0x1A;
constexpr std::string_view DeletedAliasMark = "f|x";

// Where the line from `from` ends in `bytes`: at its CR or Ctrl-Z, or npos
// when it runs on past them.
size_t LineEnd(std::string_view bytes, size_t from) {
  const char* start = bytes.data() + from;
  const size_t avail = bytes.size() - from;
  const void* cr = std::memchr(start, '\r', avail);
  size_t run = cr ? static_cast<size_t>(static_cast<const char*>(cr) - start) : avail;
  if (const void* mark = std::memchr(start, CtrlZ, run)) run = static_cast<size_t>(static_cast<const char*>(mark) - start);
  return run < avail ? from + run : std::string_view::npos;
}

// True when the line made of `head` and `rest` is one of `lines`; the
// lengths are compared first, so most lines cost nothing more.
bool OneOf(const std::vector<std::string>& lines, std::string_view head, std::string_view rest) {
  const size_t size = head.size() + rest.size();
  for (const std::string& x : lines) {
    if (x.size() == size && std::string_view(x).substr(0, head.size()) == head &&
        std::string_view(x).substr(head.size()) == rest)
      return true;
  }
  return false;
}

}  // namespace

MessagePurge::MessagePurge(RecordReader& in, RecordWriter& out, const std::vector<std::string>& aliases)
    : in_(in), out_(out), aliases_(aliases) {
  for (const std::string& alias : aliases_) {
    mentions_.push_back("f" + alias);
    longest_ = std::max(longest_, alias.size() + 1);
  }
}

// The mark is made first; the marked line is then tested like any other.
MessagePurge::Kind MessagePurge::Classify(std::string_view head, std::string_view rest) const {
  if (OneOf(mentions_, head, rest)) return OneOf(aliases_, DeletedAliasMark, {}) ? Kind::Dropped : Kind::Marked;
  return OneOf(aliases_, head, rest) ? Kind::Dropped : Kind::Kept;
}

void MessagePurge::Stream() {
  while (!ended_) {
    std::string_view block = in_.Unread();
    if (block.empty() || !Scan(block)) return;
  }
}

// Scans one block, which starts at the reader's position. Kept bytes gather
// as one span of the block, [span, i), written in one piece when something
// else has to be written or the block ends. Returns false once the Ctrl-Z
// that ends the file was met.
bool MessagePurge::Scan(std::string_view block) {
  size_t i = 0, span = 0, lineStart = 0;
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
          ended_ = true;
          return false;
        }
        lineStart = i;
        state_ = State::Undecided;
        continue;
      case State::Undecided:
      case State::Keeping:
        break;
    }
    const size_t end = LineEnd(block, i);
    if (end == std::string_view::npos) {
      if (state_ == State::Undecided) {
        if (head_.size() + (block.size() - lineStart) > longest_) {
          // Longer than every alias and mention: kept, and copied on in pieces.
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
void MessagePurge::Finish() {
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
  head_.clear();
  state_ = State::LineStart;
}

// At the line end of an alias line: the rest of the message goes.
void MessagePurge::DropMessage() {
  in_.SkipLineEnd();
  in_.SkipLineField();
  const double count = in_.ReadNumberField();
  for (double n = 1; n <= count; ++n) in_.SkipLineField();
}

}  // namespace velk
