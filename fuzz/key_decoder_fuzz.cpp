// DecodeKey on arbitrary terminal input, decoded key by key as the backend
// does. Each step must consume at least one event and no more than there
// are; the key must be nothing, one byte other than 0, or byte 0 and a scan
// code that the key table holds (or Ctrl+@); and the key decoded must not
// depend on events after the ones it consumed.
//
// Input, one event at a time: 0xFE and two bytes: a curses key code
// (0x100-0x2FF); 0xFD and four bytes: a raw character value (any int32,
// such as a CP437 glyph's Unicode value or a negative one); any other byte:
// that character.
#include <cstring>
#include <set>
#include <vector>

#include "console/key_decoder.h"
#include "fuzz_support.h"

using namespace velk;
using namespace velk::fuzz;

namespace {

const std::set<std::string>& ExtendedKeys() {
  static const std::set<std::string> keys = [] {
    std::set<std::string> k{std::string("\0\x03", 2)};
    for (const KeyBinding& b : KeyBindings())
      if (b.dosKey.size() == 2) k.insert(std::string(b.dosKey));
    return k;
  }();
  return keys;
}

std::string Show(const std::string& key) {
  std::string out;
  for (unsigned char ch : key) out += (out.empty() ? "" : " ") + std::to_string(ch);
  return "[" + out + "]";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<KeyEvent> events;
  for (size_t i = 0; i < size;) {
    if (data[i] == 0xFE && i + 2 < size) {
      events.push_back({true, 0x100 + ((data[i + 1] << 8 | data[i + 2]) % 0x200)});
      i += 3;
    } else if (data[i] == 0xFD && i + 4 < size) {
      int32_t value;
      std::memcpy(&value, data + i + 1, sizeof value);
      events.push_back({false, value});
      i += 5;
    } else {
      events.push_back({false, data[i]});
      i += 1;
    }
  }

  std::span<const KeyEvent> rest(events);
  while (!rest.empty()) {
    const DecodedKey d = DecodeKey(rest);
    Check(d.used >= 1 && d.used <= rest.size(),
          "DecodeKey used " + std::to_string(d.used) + " of " + std::to_string(rest.size()) + " events");
    if (d.key.size() == 1) {
      Check(d.key[0] != '\0', "a one-byte key 0");
    } else if (!d.key.empty()) {
      Check(d.key.size() == 2 && ExtendedKeys().count(d.key) == 1, "an unknown key " + Show(d.key));
    }
    const DecodedKey alone = DecodeKey(rest.first(d.used));
    Check(alone.used == d.used && alone.key == d.key,
          "the key " + Show(d.key) + " of " + std::to_string(d.used) + " events depends on later events (alone: " +
              Show(alone.key) + " of " + std::to_string(alone.used) + ")");
    rest = rest.subspan(d.used);
  }
  return 0;
}
