#include "console/key_parser.h"

#include <utility>

#include "console/terminal.h"

namespace velk {

namespace {

constexpr char32_t Esc = EscKey;
constexpr char32_t Bel = 0x07;
// The one-byte string terminator. In a one-byte set the byte 0x9C is kept
// as this character and becomes the set's own character only outside a
// string; in UTF-8 it arrives as U+009C.
constexpr char32_t C1St = 0x9C;

// ESC ] (OSC), ESC P (DCS), ESC X (SOS), ESC ^ (PM) and ESC _ (APC) open a
// string that runs to its terminator.
bool OpensString(char32_t ch) { return ch == ']' || ch == 'P' || ch == 'X' || ch == '^' || ch == '_'; }

// What the front of the input is of a short reply: ESC [, then ? or > for
// device attributes, digits and semicolons, and the final n, c, or R after
// a row and a column.
struct Reply {
  enum Kind { None, Partial, Status, Position, Other } kind = None;
  size_t length = 0;
};

Reply ReplyAt(std::u32string_view in) {
  if (in.empty() || in[0] != Esc) return {};
  if (in.size() < 2) return {Reply::Partial};
  if (in[1] != '[') return {};
  size_t i = 2;
  const bool attributes = i < in.size() && (in[i] == '?' || in[i] == '>');
  if (attributes) ++i;
  const size_t firstParameter = i;
  while (i < in.size() && ((in[i] >= '0' && in[i] <= '9') || in[i] == ';')) ++i;
  if (i == in.size()) return {Reply::Partial};
  const std::u32string_view parameters = in.substr(firstParameter, i - firstParameter);
  if (attributes && in[i] == 'c') return {Reply::Other, i + 1};
  const size_t separator = parameters.find(';');
  if (!attributes && in[i] == 'R' && separator != 0 && separator != std::u32string_view::npos &&
      separator + 1 < parameters.size() && parameters.find(';', separator + 1) == std::u32string_view::npos)
    return {Reply::Position, i + 1};
  if (attributes || in[i] != 'n') return {};
  const bool status = parameters == U"0" || parameters == U"3";
  return {status ? Reply::Status : Reply::Other, i + 1};
}

}  // namespace

KeyParser::KeyParser(const Charset& charset, KeyDecoder decoder)
    : utf8_(charset.kind == CharsetKind::Utf8), typedHigh_(charset.typedHigh), decoder_(std::move(decoder)) {}

void KeyParser::Feed(std::string_view bytes) {
  for (char ch : bytes) Take(static_cast<unsigned char>(ch));
}

void KeyParser::Take(unsigned char byte) {
  if (byte < 0x80) {
    need_ = 0;  // a character cut off before it ended is dropped
    chars_ += static_cast<char32_t>(byte);
    return;
  }
  if (!utf8_) {
    if (byte == C1St) {
      chars_ += C1St;
    } else if (typedHigh_[byte - 0x80] != 0) {
      chars_ += typedHigh_[byte - 0x80];
    }
    return;
  }
  if (need_ > 0) {
    if (byte >= lowest_ && byte <= highest_) {
      partial_ = (partial_ << 6) | (byte & 0x3F);
      lowest_ = 0x80;
      highest_ = 0xBF;
      if (--need_ == 0) chars_ += partial_;
      return;
    }
    need_ = 0;  // the character so far is dropped; this byte starts afresh
  }
  // The first byte tells the length, and for some the range of the second
  // (no overlong forms, no surrogates, nothing beyond U+10FFFF).
  lowest_ = 0x80;
  highest_ = 0xBF;
  if (byte >= 0xC2 && byte <= 0xDF) {
    partial_ = byte & 0x1F;
    need_ = 1;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    partial_ = byte & 0x0F;
    need_ = 2;
    if (byte == 0xE0) lowest_ = 0xA0;
    if (byte == 0xED) highest_ = 0x9F;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    partial_ = byte & 0x07;
    need_ = 3;
    if (byte == 0xF0) lowest_ = 0x90;
    if (byte == 0xF4) highest_ = 0x8F;
  }
  // Anything else (a lone continuation byte, C0, C1, F5-FF) makes no
  // character and is dropped.
}

std::optional<std::string> KeyParser::Next(bool quiet) {
  if (!ready_.empty()) {
    std::string key = std::move(ready_.front());
    ready_.pop_front();
    return key;
  }
  return Decode(quiet);
}

bool KeyParser::KeyWaiting() {
  if (!ready_.empty()) return true;
  if (auto key = Decode(false)) ready_.push_back(std::move(*key));
  return !ready_.empty();
}

std::optional<std::string> KeyParser::Decode(bool quiet) {
  if (quiet) need_ = 0;
  while (!chars_.empty()) {
    if (inString_) {
      if (!SkipString(quiet)) break;
      continue;
    }
    if (SkipReply(quiet)) continue;
    if (!quiet && ReplyAt(chars_).kind == Reply::Partial) break;
    const char32_t front = chars_.front();
    // Telnet sends Enter as CR LF or CR NUL: one key.
    if (std::exchange(afterCr_, false) && (front == '\n' || front == 0)) {
      chars_.erase(0, 1);
      continue;
    }
    if (front == Esc && chars_.size() >= 2 && OpensString(chars_[1])) {
      // Alone, ESC and the letter are what they would be without strings
      // (Alt+Shift+P is ESC P); with more after them, a string.
      if (chars_.size() == 2 && !quiet) break;
      if (chars_.size() > 2) {
        chars_.erase(0, 2);
        inString_ = true;
        stringLength_ = 0;
        continue;
      }
    }
    if (front == C1St && !utf8_) {
      chars_[0] = typedHigh_[C1St - 0x80];
      if (chars_[0] == 0) {
        chars_.erase(0, 1);
        continue;
      }
    }
    const DecodedKey d = decoder_.Decode(chars_, !quiet);
    if (d.used == 0) break;
    chars_.erase(0, d.used);
    if (!d.key.empty()) {
      afterCr_ = front == '\r';
      return d.key;
    }
  }
  if (quiet) {
    inString_ = false;
    afterCr_ = false;
  }
  return std::nullopt;
}

bool KeyParser::SkipString(bool quiet) {
  for (size_t i = 0; i < chars_.size(); ++i) {
    const char32_t ch = chars_[i];
    if (ch == Bel || ch == C1St) {
      EndString(i + 1);
      return true;
    }
    if (ch == Esc) {
      if (i + 1 < chars_.size()) {
        // ESC \ is the terminator; any other ESC ends the string and
        // starts what follows.
        EndString(chars_[i + 1] == '\\' ? i + 2 : i);
        return true;
      }
      if (quiet) {
        EndString(i + 1);
        return true;
      }
      chars_.erase(0, i);  // the ESC may be the first half of ESC \ .
      return false;
    }
    if (++stringLength_ > MaxTerminalString) {
      EndString(i);
      return true;
    }
  }
  chars_.clear();
  return false;
}

bool KeyParser::SkipReply(bool quiet) {
  Reply reply = ReplyAt(chars_);
  // A cursor position answer is asked for only where it cannot be a key
  // (ReadsAsKey); what reads as one is a key.
  if (reply.kind == Reply::Position) {
    const DecodedKey key = decoder_.Decode(std::u32string_view(chars_).substr(0, reply.length), false);
    if (key.used == reply.length && !key.key.empty()) return false;
    reply.kind = Reply::Status;
  }
  if (reply.kind == Reply::Status) ++statusAnswers_;
  if (reply.kind == Reply::Status || reply.kind == Reply::Other) {
    chars_.erase(0, reply.length);
    return true;
  }
  // Cut off by a pause: no key starts ESC [ 0, ESC [ ? or ESC [ >, so what
  // came of it is a reply's start, not keys.
  if (quiet && reply.kind == Reply::Partial && chars_.size() >= 3 &&
      (chars_[2] == '0' || chars_[2] == '?' || chars_[2] == '>')) {
    chars_.clear();
    return true;
  }
  return false;
}

bool KeyParser::ReadsAsKey(std::string_view ascii) const {
  const std::u32string chars(ascii.begin(), ascii.end());
  const DecodedKey key = decoder_.Decode(chars, false);
  return key.used == chars.size() && !key.key.empty();
}

void KeyParser::EndString(size_t used) {
  chars_.erase(0, used);
  inString_ = false;
}

}  // namespace velk
