#pragma once
// Helpers of the record file tests.
#include <functional>

#include "base/fatal_error.h"

namespace velk::test {

// The error number `action` stops with, or 0 when it returns normally.
inline int ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const FatalError& e) {
    return e.number;
  }
  return 0;
}

}  // namespace velk::test
