#include "program/steady_read.h"

#include <optional>
#include <thread>

#include "base/fatal_error.h"

namespace velk {

namespace {

// Between two reads of a file that cannot be read: short against the
// milliseconds a rewrite takes, long enough not to spin.
constexpr std::chrono::milliseconds ReadPause{10};

std::optional<FatalError> Verdict(const std::function<void(const std::string&)>& parse, const std::string& bytes) {
  try {
    parse(bytes);
    return std::nullopt;
  } catch (const FatalError& e) {
    if (!IsPassingState(e.number)) throw;
    return e;
  }
}

}  // namespace

bool IsPassingState(int errorNumber) { return errorNumber == InputPastEnd || errorNumber == SubscriptOutOfRange; }

std::string ReadSteady(const std::function<std::string()>& read, const std::function<void(const std::string&)>& parse,
                       std::chrono::milliseconds patience) {
  std::string bytes = read();
  std::optional<FatalError> failed = Verdict(parse, bytes);
  if (!failed) return bytes;
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (std::chrono::steady_clock::now() < deadline) {
    // A read that could be read is checked at once by another; one that
    // could not gives the writer a moment first.
    if (failed) std::this_thread::sleep_for(ReadPause);
    std::string again = read();
    const bool agree = again == bytes;
    bytes = std::move(again);
    // The same bytes read the same way: the verdict stands.
    if (!agree) failed = Verdict(parse, bytes);
    if (!failed && agree) return bytes;
  }
  if (failed) throw *failed;
  return bytes;  // still changing, but this read could be read
}

}  // namespace velk
