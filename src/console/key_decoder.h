#pragma once
// Terminal input to DOS keys. Curses hands over either a key code it has
// recognised (KEY_UP, KEY_F(49), ...) or a character; escape sequences it
// does not know arrive as their characters, ESC first. One table maps key
// codes and byte sequences to DOS keys; DecodeKey applies it.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace velk {

// One item of terminal input as curses reports it.
struct KeyEvent {
  bool isKeyCode = false;   // value is a curses key code, else a Unicode character
  int32_t value = 0;
};

// A DOS key for a curses key code, a byte sequence, or both. An entry with
// both tells the backend to bind the sequence to the code when the
// terminal's description lacks it.
struct KeyBinding {
  int keyCode;              // 0: none
  std::string_view sequence;  // empty: none
  std::string_view dosKey;    // one byte, or byte 0 and the scan code
};

std::span<const KeyBinding> KeyBindings();

struct DecodedKey {
  size_t used = 0;   // events consumed from the front (at least 1)
  std::string key;   // empty: the input means nothing to the program
};

// Decodes the key at the front of `events` (which must not be empty). A key
// that may have more than one event (ESC first) is decoded from what has
// arrived: pass every event that was available at once.
DecodedKey DecodeKey(std::span<const KeyEvent> events);

// The DOS key for a curses key code; empty when the table has none.
std::string DosKeyForCode(int keyCode);

}  // namespace velk
