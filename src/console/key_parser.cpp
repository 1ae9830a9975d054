#include "console/key_parser.h"

#include <utility>

namespace velk {

KeyParser::KeyParser(const Charset& charset, KeyDecoder decoder)
    : utf8_(charset.kind == CharsetKind::Utf8), typedHigh_(charset.typedHigh), decoder_(std::move(decoder)) {}

void KeyParser::Feed(std::string_view bytes) {
  for (char ch : bytes) Take(static_cast<unsigned char>(ch));
}

void KeyParser::Take(unsigned char byte) {
  if (byte < 0x80) {
    need_ = 0;   // a character cut off before it ended is dropped
    chars_ += static_cast<char32_t>(byte);
    return;
  }
  if (!utf8_) {
    if (typedHigh_[byte - 0x80] != 0) chars_ += typedHigh_[byte - 0x80];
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
    need_ = 0;   // the character so far is dropped; this byte starts afresh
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
  if (quiet) need_ = 0;
  while (!chars_.empty()) {
    const DecodedKey d = decoder_.Decode(chars_, !quiet);
    if (d.used == 0) return std::nullopt;
    chars_.erase(0, d.used);
    if (!d.key.empty()) return d.key;
  }
  return std::nullopt;
}

}  // namespace velk
