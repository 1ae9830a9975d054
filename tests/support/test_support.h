#pragma once
// Shared helpers of the in-process tests: a scripted keyboard, a scratch game
// directory, byte-exact file access and a Program built on both.
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "program/program.h"

namespace velk::test {

namespace fs = std::filesystem;

// Thrown when a test's key script runs out: the routine under test wanted
// more keys than the test gave it.
struct ScriptExhausted {};

class ScriptedKeys : public KeySource {
 public:
  ScriptedKeys() = default;
  // Each byte of `typed` is one key.
  void Type(std::string_view typed);
  void Add(std::string key);          // one key, 1 or 2 bytes
  // Q pressed on the terminal's size notice (ReadKey throws SizeNoticeQuit).
  void AddSizeNoticeQuit();
  std::string ReadKey() override;     // fails the test when exhausted
  void AnswerFromNotice(bool on) override { answering_ = on; }
  size_t Remaining() const { return keys_.size() - next_; }
  // The keys read while they answered a question on the size notice.
  const std::string& AnsweredOnNotice() const { return answered_; }

 private:
  std::vector<std::string> keys_;
  size_t next_ = 0;
  bool answering_ = false;
  std::string answered_;
};

// Named extended keys.
std::string UpKey();
std::string DownKey();
std::string LeftKey();
std::string RightKey();
inline constexpr char Enter = '\r';
inline constexpr char Esc = 27;
inline constexpr char Backspace = 8;

// A fresh directory under the system temp dir, removed on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

std::string ReadBytes(const fs::path& file);
void WriteBytes(const fs::path& file, std::string_view bytes);
// Joins lines, each followed by CR LF.
std::string CrLf(std::initializer_list<std::string_view> lines);

// Row r of a screen with trailing blanks removed.
std::string Trimmed(const Screen& s, int r);
// The foreground colour (0-31, blink as +16) of the cell at (r, c).
int ColorOf(const Screen& s, int r, int c);

// A Program on a scripted keyboard, no display, a temp game dir and a fixed
// date "12-22-2026".
struct Harness {
  Harness();
  ScriptedKeys keys;
  Console console{keys, nullptr};
  TempDir dir;
  Program program{console, dir.path(), Platform{[] { return std::string("12-22-2026"); }}};

  fs::path File(std::string_view name) const { return dir.path() / std::string(name); }
  std::string Row(int r) const { return console.screen.RowText(r); }
  // Row r with trailing blanks removed.
  std::string RowTrimmed(int r) const;
  // The foreground colour (0-31, blink as +16) of the cell at (r, c).
  int ColorAt(int r, int c) const;
};

}  // namespace velk::test
