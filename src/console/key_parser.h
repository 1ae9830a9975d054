#pragma once
// Typed bytes to DOS keys: the character set's decoding first, in which a
// byte that makes no character is dropped alone and everything after it
// kept, then the key decoder.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "console/charset.h"
#include "console/key_decoder.h"

namespace velk {

class KeyParser {
 public:
  KeyParser(const Charset& charset, KeyDecoder decoder);

  void Feed(std::string_view bytes);
  // The next key. `quiet` says no input came for the Esc delay, so what is
  // held back is taken as it stands. Nothing: no key (yet).
  std::optional<std::string> Next(bool quiet);
  // Input is held back for a key or character that more input may finish.
  bool HoldsBack() const { return need_ > 0 || !chars_.empty(); }

 private:
  void Take(unsigned char byte);

  bool utf8_;
  std::array<char32_t, 128> typedHigh_;
  KeyDecoder decoder_;
  std::u32string chars_;
  // A UTF-8 character under way: its bits so far, the bytes it still
  // needs, and the range the next one must lie in.
  char32_t partial_ = 0;
  int need_ = 0;
  unsigned char lowest_ = 0x80;
  unsigned char highest_ = 0xBF;
};

}  // namespace velk
