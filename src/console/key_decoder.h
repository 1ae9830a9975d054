#pragma once
// Terminal input to DOS keys. The input arrives as characters (the
// character set's decoding already done), escape sequences among them as
// their characters, ESC first. One table maps the sequences to DOS keys;
// the terminal's own description may add the sequences it sends.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velk {

// A DOS key for a key the terminal database names, a sequence, or both.
struct KeyBinding {
  std::string_view capName;   // the key's name in the terminal database; empty: none
  std::string_view sequence;  // what xterm-style terminals send; empty: none
  std::string_view dosKey;    // one byte, or byte 0 and the scan code
};

std::span<const KeyBinding> KeyBindings();

// The DOS key of a key the database names ("kcuu1"); empty when the table
// has none.
std::string DosKeyForCap(std::string_view capName);

struct DecodedKey {
  // Characters consumed from the front; 0 means the input may be the start
  // of a longer key and more of it should be waited for.
  size_t used = 0;
  std::string key;  // empty: the input means nothing to the program
};

class KeyDecoder {
 public:
  // `terminalKeys`: the description's key strings (capability name and
  // sequence); they win over the table's sequences.
  explicit KeyDecoder(const std::vector<std::pair<std::string, std::string>>& terminalKeys = {});

  // Decodes the key at the front of `input` (not empty). With `more`, more
  // input may still arrive: a front that may grow into a longer key gives
  // used 0. Without, the input is taken as it stands.
  DecodedKey Decode(std::u32string_view input, bool more) const;

 private:
  std::vector<std::pair<std::string, std::string>> sequences_;  // sequence, DOS key
};

}  // namespace velk
