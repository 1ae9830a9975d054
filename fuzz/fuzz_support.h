#pragma once
// Shared pieces of the fuzz targets: one scratch directory per process,
// emptied and reused by every input so a run stays fast; byte-exact file
// access; a Program without a keyboard; and the way a target reports what it
// found (a message, then abort, which libFuzzer records as a crash with the
// input that caused it).
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "base/fatal_error.h"
#include "console/console.h"
#include "program/program.h"

namespace velk::fuzz {

namespace fs = std::filesystem;

[[noreturn]] inline void Finding(const std::string& what) {
  std::fprintf(stderr, "\n*** finding: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

inline void Check(bool ok, const std::string& what) {
  if (!ok) Finding(what);
}

// A FatalError must carry one of the numbers the operation documents.
inline void CheckErrorNumber(const FatalError& e, std::initializer_list<int> allowed) {
  for (int n : allowed)
    if (e.number == n) return;
  Finding("unexpected error " + std::to_string(e.number) + " during " + e.operation + " of " + e.fileName);
}

// The scratch directory, emptied on every call. It is made on first use and
// removed when the process exits normally.
inline const fs::path& ScratchDir() {
  static const fs::path dir = [] {
    // Memory-backed when available: every input writes and reads files.
    fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    fs::path d = base / ("velkfuzz." + std::to_string(getpid()));
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
  }();
  static const bool cleanup = [] {
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(dir, ignored);
    });
    return true;
  }();
  (void)cleanup;
  for (const auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path());
  return dir;
}

inline void WriteFile(const fs::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) Finding("cannot write the scratch file " + file.string());
}

inline std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) Finding("cannot read " + file.string());
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The names in the directory, sorted.
inline std::vector<std::string> DirNames(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

inline std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const auto& n : names) text += (text.empty() ? "" : ", ") + n;
  return text;
}

// The file code never reads a key; one asked for is a finding.
class NoKeys : public KeySource {
 public:
  std::string ReadKey() override { Finding("a file routine asked for a key"); }
};

// A Program on the scratch directory with no keyboard and no display. A
// file that cannot be read is refused at once: no node rewrites the scratch
// directory, so waiting for one to finish would only slow every input.
struct Session {
  explicit Session(const fs::path& dir) : program(console, dir, NoWaitPlatform()) {}
  static Platform NoWaitPlatform() {
    Platform p{[] { return std::string("12-22-2026"); }};
    p.patience = std::chrono::milliseconds(0);
    return p;
  }
  NoKeys keys;
  Console console{keys, nullptr};
  Program program;
};

}  // namespace velk::fuzz
