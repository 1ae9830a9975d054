#pragma once
// Typed bytes to DOS keys: the character set's decoding first, in which a
// byte that makes no character is dropped alone and everything after it
// kept, then the key decoder. Two things never reach the decoder: the
// strings a terminal sends in reply (OSC, DCS, SOS, PM and APC, ended by
// ST or BEL), dropped whole however they are split into reads; the short
// replies no key is sent as (CSI ... n, the answer to a status request,
// and CSI ? ... c or CSI > ... c, device attributes), dropped and the
// status answers counted; and the LF or NUL a telnet client sends after
// the CR of Enter. The answer to a cursor position request (CSI row;col R)
// is counted with the status answers only where it is no key's sequence:
// CSI 1;5R is Ctrl+F3.
#include <array>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "console/charset.h"
#include "console/key_decoder.h"

namespace velk {

// A terminal string longer than this is not a reply: it is taken as ended
// there, and what follows is read as keys.
constexpr size_t MaxTerminalString = 4096;

class KeyParser {
 public:
  KeyParser(const Charset& charset, KeyDecoder decoder);

  void Feed(std::string_view bytes);
  // The next key. `quiet` says no input came for the Esc delay, so what is
  // held back is taken as it stands. Nothing: no key (yet).
  std::optional<std::string> Next(bool quiet);
  // Whether a whole key is waiting, so that Next(false) gives one.
  bool KeyWaiting();
  // Input is held back for what more input may finish or complete: a key,
  // a character, a terminal string, or the LF or NUL after a CR.
  bool HoldsBack() const { return need_ > 0 || !chars_.empty() || inString_ || afterCr_; }
  // The status answers (CSI 0 n, or CSI 3 n from a terminal in trouble,
  // and cursor positions) passed over since the last call. They are seen as the keys before them
  // are taken.
  int TakeStatusAnswers() { return std::exchange(statusAnswers_, 0); }
  // Whether `ascii`, whole, is a key's sequence.
  bool ReadsAsKey(std::string_view ascii) const;

 private:
  void Take(unsigned char byte);
  std::optional<std::string> Decode(bool quiet);
  // Drops what is here of the terminal string under way; false when its
  // end has not come yet.
  bool SkipString(bool quiet);
  void EndString(size_t used);
  // Drops a short reply at the front, or after a pause what came of one;
  // false when there is none.
  bool SkipReply(bool quiet);

  bool utf8_;
  std::array<char32_t, 128> typedHigh_;
  KeyDecoder decoder_;
  std::u32string chars_;
  std::deque<std::string> ready_;  // keys decoded ahead by KeyWaiting
  // A UTF-8 character under way: its bits so far, the bytes it still
  // needs, and the range the next one must lie in.
  char32_t partial_ = 0;
  int need_ = 0;
  unsigned char lowest_ = 0x80;
  unsigned char highest_ = 0xBF;
  bool inString_ = false;
  size_t stringLength_ = 0;
  bool afterCr_ = false;  // the last key was a CR, and no pause came since
  int statusAnswers_ = 0;
};

}  // namespace velk
