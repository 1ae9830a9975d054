#pragma once
// Shared helpers of the in-process tests: a scripted keyboard, a scratch game
// directory, byte-exact file access and a Program built on both.
#include <chrono>
#include <filesystem>
#include <functional>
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
  void Add(std::string key);  // one key, 1 or 2 bytes
  // Q pressed on the terminal's size notice (ReadKey throws SizeNoticeQuit).
  void AddSizeNoticeQuit();
  // Each item an extended key (byte 0 first, added whole) or typed text.
  void Press(const std::vector<std::string>& items);
  std::string ReadKey() override;  // fails the test when exhausted
  void AnswerFromNotice(bool on) override { answering_ = on; }
  size_t Remaining() const { return keys_.size() - next_; }
  // The keys read while they answered a question on the size notice.
  const std::string& AnsweredOnNotice() const { return answered_; }

  // Called before each key is handed out, with its index and the key: a
  // test can change the files or look at the program at a chosen key.
  std::function<void(size_t index, const std::string& key)> beforeKey;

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
std::string HomeKey();
std::string EndKey();
std::string PageUpKey();
std::string PageDownKey();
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
// The names in `dir`, sorted.
std::vector<std::string> NamesIn(const fs::path& dir);
// Joins lines, each followed by CR LF.
std::string CrLf(std::initializer_list<std::string_view> lines);

// Row r of a screen with trailing blanks removed.
std::string Trimmed(const Screen& s, int r);
// Every row so, each followed by a newline.
std::string ScreenText(const Screen& s);
// The foreground colour (0-31, blink as +16) of the cell at (r, c).
int ColorOf(const Screen& s, int r, int c);

// Keeps a copy of every screen the console shows, that is one before each
// key it reads: shown[k] is the screen the operator saw when typing key k.
struct ScreenLog : Display {
  std::vector<Screen> shown;
  void Show(const Screen& screen) override { shown.push_back(screen); }
};

// A stand-in for the platform's scan of who holds files open: each process
// of `nodes` (pid, program) holds every watched file whose name, in lower
// case, is one of `held`.
HolderScan NodesHolding(std::vector<std::string> held,
                        std::vector<std::pair<int, std::string>> nodes = {{4711, "dosbox"}, {4712, "dosbox"}});

// A scan that finds the stand-in node "4711 dosbox" holding whichever of
// the files watched the descriptor `fd` is open on (none while it is -1).
HolderScan HolderOfDescriptor(const int& fd);

// The date every test runs on.
inline constexpr const char* TestToday = "12-22-2026";
// The time the change log gives every change of a test, and its user.
inline constexpr const char* TestNow = "2026-12-22T10:00:00+01:00";
RunUser TestUser();

// The platform of every test: TestToday, TestNow and TestUser, no backups.
Platform TestPlatform();

// How long a file that cannot be read is read again in tests: a few reads,
// so that a damaged file costs no seconds; tests of a passing state set the
// real patience.
inline constexpr std::chrono::milliseconds TestPatience{30};

// The rig of every in-process test: a Program on a scripted keyboard, a
// console that logs what it shows, a scratch game directory (or a given
// one) and the fixed date TestToday. Domain rigs derive from it.
struct Harness {
  Harness();
  // For runs that must all use the same game directory (the batch file
  // holds it).
  explicit Harness(const fs::path& gameDir);
  ScriptedKeys keys;
  ScreenLog log;
  Console console{keys, &log};
  TempDir dir;
  fs::path base;  // the directory the test works in: dir, or the one given
  Program program;

  fs::path File(std::string_view name) const { return base / std::string(name); }
  std::string Row(int r) const { return console.screen.RowText(r); }
  // Row r with trailing blanks removed.
  std::string RowTrimmed(int r) const;
  // The foreground colour (0-31, blink as +16) of the cell at (r, c).
  int ColorAt(int r, int c) const;
};

}  // namespace velk::test
