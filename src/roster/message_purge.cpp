#include "roster/message_purge.h"

#include <algorithm>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "program/progress.h"
#include "recordfile/record_reader.h"
#include "recordfile/record_writer.h"

namespace velk {

namespace {

constexpr char CtrlZ = 0x1A;
constexpr std::string_view DeletedAliasMark = "f|x";

// A bit for every CR among the 64 bytes at `p`; `ctrlZ` gets one for every
// Ctrl-Z.
uint64_t CrMask64(const char* p, uint64_t& ctrlZ) {
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r'), z = _mm_set1_epi8(CtrlZ);
  uint64_t mask = 0;
  ctrlZ = 0;
  for (int k = 0; k < 4; ++k) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
    mask |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, cr)))) << (16 * k);
    ctrlZ |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, z)))) << (16 * k);
  }
  return mask;
#else
  uint64_t mask = 0;
  ctrlZ = 0;
  for (int k = 0; k < 64; ++k) {
    mask |= static_cast<uint64_t>(p[k] == '\r') << k;
    ctrlZ |= static_cast<uint64_t>(p[k] == CtrlZ) << k;
  }
  return mask;
#endif
}

}  // namespace

MessagePurge::MessagePurge(RecordReader& in, RecordWriter& out, const std::vector<std::string>& aliases)
    : in_(in), out_(out) {
  const bool markIsAlias = std::find(aliases.begin(), aliases.end(), DeletedAliasMark) != aliases.end();
  // A mention is tested first: it is marked, and the mark then tested.
  for (const std::string& alias : aliases) {
    lines_["f" + alias] = markIsAlias ? Kind::Dropped : Kind::Marked;
    longest_ = std::max(longest_, alias.size() + 1);
  }
  for (const std::string& alias : aliases) lines_.emplace(alias, Kind::Dropped);
  matchLength_.assign(longest_ + 1, 0);
  for (const std::string& alias : aliases) {
    matchLength_[alias.size()] = matchLength_[alias.size() + 1] = 1;
    if (!alias.empty()) matchStart_[static_cast<unsigned char>(alias[0])] = 1;
  }
  matchStart_['f'] = 1;  // every mention
}

// False for a line no alias or mention can be: its length or its first
// byte is none of theirs. Most lines are told apart here, however many
// aliases there are.
[[gnu::always_inline]] inline bool MessagePurge::MayMatch(size_t size, char first) const {
  return size <= longest_ && matchLength_[size] != 0 && (size == 0 || matchStart_[static_cast<unsigned char>(first)]);
}

// The mark is made first; the marked line is then tested like any other.
// Most lines can be no alias or mention (MayMatch): they are kept at once;
// the others cost one lookup, however many aliases there are.
[[gnu::always_inline]] inline MessagePurge::Kind MessagePurge::Classify(std::string_view head,
                                                                        std::string_view rest) const {
  const size_t size = head.size() + rest.size();
  if (!MayMatch(size, head.empty() ? (rest.empty() ? '\0' : rest[0]) : head[0])) return Kind::Kept;
  std::string_view line = rest;
  if (!head.empty()) {
    // A line begun in an earlier block: rare, and no longer than an alias.
    joined_.assign(head).append(rest);
    line = joined_;
  }
  return Lookup(line);
}

[[gnu::always_inline]] inline MessagePurge::Kind MessagePurge::Lookup(std::string_view line) const {
  const auto found = lines_.find(line);
  return found == lines_.end() ? Kind::Kept : found->second;
}

// Finds the CRs and the first Ctrl-Z of `block`, the reader's unread bytes,
// unless they are known already.
void MessagePurge::Survey(std::string_view block) {
  blockFrom_ = in_.Position();
  const off_t to = blockFrom_ + static_cast<off_t>(block.size());
  if (blockFrom_ >= surveyFrom_ && to <= surveyTo_) return;
  surveyFrom_ = blockFrom_;
  surveyTo_ = to;
  ctrlZAt_ = -1;
  crBits_.resize((block.size() + 63) / 64);
  for (size_t i = 0; i < block.size(); i += 64) {
    uint64_t ctrlZ = 0, cr = 0;
    if (i + 64 <= block.size()) {
      cr = CrMask64(block.data() + i, ctrlZ);
    } else {
      for (size_t k = i; k < block.size(); ++k) {
        cr |= static_cast<uint64_t>(block[k] == '\r') << (k - i);
        ctrlZ |= static_cast<uint64_t>(block[k] == CtrlZ) << (k - i);
      }
    }
    crBits_[i / 64] = cr;
    if (ctrlZ != 0 && ctrlZAt_ < 0) ctrlZAt_ = blockFrom_ + static_cast<off_t>(i + __builtin_ctzll(ctrlZ));
  }
}

// Where the line from `from` ends in `block`: at its CR or at the file's
// first Ctrl-Z, or npos when it runs on past the block.
[[gnu::always_inline]] inline size_t MessagePurge::LineEnd(std::string_view block, size_t from) const {
  const size_t skip = static_cast<size_t>(blockFrom_ - surveyFrom_);  // bits before the block
  const size_t ctrlZ = ctrlZAt_ >= blockFrom_ ? static_cast<size_t>(ctrlZAt_ - blockFrom_) : std::string_view::npos;
  const size_t limit = std::min(block.size(), ctrlZ);
  size_t at = skip + from;
  uint64_t bits = at / 64 < crBits_.size() ? crBits_[at / 64] & (~uint64_t{0} << (at % 64)) : 0;
  for (size_t word = at / 64; word * 64 < skip + limit; bits = ++word < crBits_.size() ? crBits_[word] : 0) {
    if (bits != 0) {
      const size_t cr = word * 64 + static_cast<size_t>(__builtin_ctzll(bits)) - skip;
      return cr < limit ? cr : ctrlZ;
    }
  }
  return ctrlZ;
}

// From the start of a line at `from`: passes over the lines that are kept
// as they stand, the common case (ended by CR LF before any Ctrl-Z, and no
// alias or mention), and returns where the first line that needs
// more starts (or the end of the block).
size_t MessagePurge::SkipKeptLines(std::string_view block, size_t from) const {
  const size_t skip = static_cast<size_t>(blockFrom_ - surveyFrom_);
  const size_t limit =
      ctrlZAt_ >= blockFrom_ ? std::min(block.size(), static_cast<size_t>(ctrlZAt_ - blockFrom_)) : block.size();
  size_t word = (skip + from) / 64;
  if (word >= crBits_.size()) return from;
  uint64_t bits = crBits_[word] & (~uint64_t{0} << ((skip + from) % 64));
  for (;;) {
    while (bits == 0) {
      if (++word >= crBits_.size()) return from;
      bits = crBits_[word];
    }
    const size_t cr = word * 64 + static_cast<size_t>(__builtin_ctzll(bits)) - skip;
    bits &= bits - 1;
    if (cr >= limit || cr + 1 >= block.size() || block[cr + 1] != '\n') return from;
    if (MayMatch(cr - from, block[from]) && Lookup(block.substr(from, cr - from)) != Kind::Kept) return from;
    from = cr + 2;
  }
}

// Reads past one whole line as SkipLineField does, through the line ends
// found in the block where the line ends in it.
void MessagePurge::SkipLine() {
  const std::string_view block = in_.Unread();
  if (!block.empty() && block[0] != CtrlZ) {
    Survey(block);
    const size_t end = LineEnd(block, 0);
    if (end != std::string_view::npos && block[end] == '\r') {
      // CR LF within the block, the common case, goes with the line.
      const bool lf = end + 1 < block.size() && block[end + 1] == '\n';
      in_.Consume(lf ? end + 2 : end);
      if (!lf) in_.SkipLineEnd();
      return;
    }
  }
  in_.SkipLineField();
}

void MessagePurge::Stream() {
  while (!ended_) {
    if (progress_ != nullptr) progress_->Update(static_cast<uint64_t>(in_.Position()));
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
  Survey(block);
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
        i = SkipKeptLines(block, i);
        if (i == block.size()) continue;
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
      if (!head_.empty()) out_.WriteText(head_);  // a line begun in an earlier block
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
          DropMessage();  // nothing is left of it: error 62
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
  SkipLine();
  const double count = in_.ReadNumberField();
  linesTaken_ += 3;  // the alias, the line after it and the count
  for (double n = 1; n <= count; ++n, ++linesTaken_) SkipLine();
}

}  // namespace velk
