// Typed bytes to DOS keys on arbitrary input. The first byte picks the
// character set (UTF-8, code page 437, ASCII). Every key must be one byte
// other than 0, or byte 0 and a scan code that the key table holds (or
// Ctrl+@); and the keys must not depend on how the bytes were split into
// reads, as long as no pause came between them: all at once, byte by byte,
// and in reads of three give the same keys.
#include <set>
#include <string>
#include <vector>

#include "console/key_parser.h"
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

std::vector<std::string> Keys(const Charset& charset, std::string_view input, size_t readSize) {
  KeyParser parser(charset, KeyDecoder());
  std::vector<std::string> keys;
  for (size_t at = 0; at < input.size(); at += readSize) {
    parser.Feed(input.substr(at, readSize));
    while (auto key = parser.Next(false)) keys.push_back(*key);
  }
  while (auto key = parser.Next(true)) keys.push_back(*key);
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const Charset sets[] = {Utf8Charset(), Cp437Charset(), AsciiCharset()};
  const Charset& charset = sets[data[0] % 3];
  const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);

  const std::vector<std::string> whole = Keys(charset, input, input.size() + 1);
  for (const std::string& key : whole) {
    if (key.size() == 1) {
      Check(key[0] != '\0', "a one-byte key 0");
    } else {
      Check(key.size() == 2 && ExtendedKeys().count(key) == 1, "an unknown key " + Show(key));
    }
  }
  for (size_t readSize : {size_t{1}, size_t{3}}) {
    Check(Keys(charset, input, readSize) == whole,
          "the keys depend on reads of " + std::to_string(readSize) + " bytes");
  }
  return 0;
}
