/*
 * Feeds the whole burst to one KeyParser, then drains it with false before true, queuing each key.
 */
#include "support/typed_bytes.h"

#include "console/key_parser.h"

namespace velk::test {

void TypeBytes(ScriptedKeys& keys, std::string_view bytes) {
  KeyParser parser(Utf8Charset(), KeyDecoder());
  parser.Feed(bytes);
  while (auto key = parser.Next(false)) keys.Add(*key);
  while (auto key = parser.Next(true)) keys.Add(*key);
}

}  // namespace velk::test
