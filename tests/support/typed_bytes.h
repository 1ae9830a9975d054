#pragma once
// Bytes as a terminal sends them, turned into the keys a scripted keyboard
// hands out: for tests of what typing on a real terminal does to a screen.
#include <string_view>

#include "support/test_support.h"

namespace velk::test {

// Adds the keys that `bytes`, arriving in one burst from a UTF-8 terminal,
// give.
void TypeBytes(ScriptedKeys& keys, std::string_view bytes);

}  // namespace velk::test
