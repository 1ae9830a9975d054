// PurgePlayerMessages on arbitrary messages.dat bytes and one or two
// arbitrary aliases, purged in one pass. The result is compared with the
// model reader's reading of the same bytes: every line outside a dropped
// message is kept byte for byte (a line "f" plus an alias becoming "f|x",
// which is then tested like any other line), each dropped message takes
// exactly its alias line, one line, the count line and that many lines, and
// the file written ends where a Ctrl-Z ends the reading. A file ending inside
// a dropped message stops with error 62 and a missing file with 53, both
// leaving messages.dat as it was (error 62 removes the work file, error 53
// comes before it is touched); no other error, no temporary file left.
// Reads are cut short to a few bytes, so lines and line ends fall across the
// reader's block boundaries everywhere.
//
// Input: byte 0 flags (bit 0: no messages.dat; bit 1: the file is named
// MESSAGES.DAT; bit 2: an old me010101.dat is present; bits 3-7: the most
// bytes one read returns, 0 for no limit), byte 1 the first alias's length
// (bits 0-4, mod 24) and the second's (bits 5-7; 0 for none), the aliases,
// then the file.
#include "base/number_text.h"
#include "fuzz_support.h"
#include "model_reader.h"
#include "recordfile/syscalls.h"
#include "roster/message_file.h"

using namespace velk;
using namespace velk::fuzz;

namespace {

// The file PurgePlayerMessages should write, or nothing where it must stop
// with error 62.
std::optional<std::string> ExpectedPurge(std::string_view bytes, const std::vector<std::string>& aliases) {
  auto any = [&](const std::string& line, const char* prefix) {
    for (const std::string& alias : aliases)
      if (line == prefix + alias) return true;
    return false;
  };
  ModelReader in(bytes);
  std::string out;
  while (!in.AtEndOfFile()) {
    std::string line = *in.LineField();
    if (any(line, "f")) line = "f|x";
    if (any(line, "")) {
      if (!in.LineField()) return std::nullopt;
      auto count = in.NumberField();
      if (!count) return std::nullopt;
      const double n = TextToNumber(*count);
      for (double i = 1; i <= n; ++i)
        if (!in.LineField()) return std::nullopt;
      continue;
    }
    out += line + "\r\n";
  }
  // The file written ends where the reading stopped, at a Ctrl-Z too.
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const bool missing = (data[0] & 1) != 0;
  const std::string name = (data[0] & 2) != 0 ? "MESSAGES.DAT" : "messages.dat";
  const bool oldWorkFile = (data[0] & 4) != 0;
  std::vector<std::string> aliases;
  size_t at = 2;
  const size_t second = data[1] >> 5;
  for (size_t length : {size_t((data[1] & 31) % 24), second}) {
    if (!aliases.empty() && second == 0) break;
    length = std::min(length, size - at);
    aliases.emplace_back(reinterpret_cast<const char*>(data + at), length);
    at += length;
  }
  const std::string bytes(reinterpret_cast<const char*>(data + at), size - at);

  const fs::path& dir = ScratchDir();
  if (!missing) WriteFile(dir / name, bytes);
  const std::string oldWork = "old work file\r\n";
  if (oldWorkFile) WriteFile(dir / "me010101.dat", oldWork);
  const std::vector<std::string> before = DirNames(dir);
  std::vector<std::string> withoutWorkFile = before;
  std::erase(withoutWorkFile, "me010101.dat");
  sys::LimitReads(data[0] >> 3);

  const std::optional<std::string> expected = missing ? std::nullopt : ExpectedPurge(bytes, aliases);
  Session s(dir);
  try {
    PurgePlayerMessages(s.program, aliases);
  } catch (const FatalError& e) {
    sys::DisarmFaults();
    const std::vector<std::string>& left = missing ? before : withoutWorkFile;
    if (missing) {
      CheckErrorNumber(e, {FileNotFound});
      if (oldWorkFile)
        Check(ReadFile(dir / "me010101.dat") == oldWork, "a purge without messages.dat changed me010101.dat");
    } else {
      CheckErrorNumber(e, {InputPastEnd});
      Check(!expected.has_value(), "error 62 for a file that reads to its end");
      Check(ReadFile(dir / name) == bytes, "messages.dat changed by a purge that failed");
    }
    Check(DirNames(dir) == left, "after error " + std::to_string(e.number) + " the directory holds " +
                                     Joined(DirNames(dir)) + " instead of " + Joined(left));
    return 0;
  }
  sys::DisarmFaults();
  Check(!missing, "no error for a missing messages.dat");
  Check(expected.has_value(), "no error 62 for a file ending inside a dropped message");
  Check(DirNames(dir) == std::vector<std::string>{name},
        "after the purge the directory holds " + Joined(DirNames(dir)));
  Check(ReadFile(dir / name) == *expected, "the purged messages.dat differs from the expected lines");
  return 0;
}
