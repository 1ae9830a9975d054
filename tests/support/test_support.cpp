#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <fstream>
#include <sstream>

namespace velk::test {

void ScriptedKeys::Type(std::string_view typed) {
  for (char ch : typed) keys_.emplace_back(1, ch);
}

void ScriptedKeys::Add(std::string key) { keys_.push_back(std::move(key)); }

namespace {
// Stands in the script for Q on the size notice; no key has three bytes.
const std::string SizeNoticeQuitMark("\0\xFF\xFF", 3);
}  // namespace

void ScriptedKeys::AddSizeNoticeQuit() { keys_.push_back(SizeNoticeQuitMark); }

void ScriptedKeys::Press(const std::vector<std::string>& items) {
  for (const std::string& item : items) {
    if (item.size() == 2 && item[0] == '\0') {
      Add(item);
    } else {
      Type(item);
    }
  }
}

std::string ScriptedKeys::ReadKey() {
  if (next_ >= keys_.size()) {
    ADD_FAILURE() << "the key script ran out";
    throw ScriptExhausted{};
  }
  if (beforeKey) beforeKey(next_, keys_[next_]);
  const std::string& key = keys_[next_++];
  if (key == SizeNoticeQuitMark) throw SizeNoticeQuit{};
  if (answering_) answered_ += key;
  return key;
}

std::string UpKey() { return ExtendedKey(scan::Up); }
std::string DownKey() { return ExtendedKey(scan::Down); }
std::string LeftKey() { return ExtendedKey(scan::Left); }
std::string RightKey() { return ExtendedKey(scan::Right); }
std::string HomeKey() { return ExtendedKey(scan::Home); }
std::string EndKey() { return ExtendedKey(scan::End); }
std::string PageUpKey() { return ExtendedKey(scan::PageUp); }
std::string PageDownKey() { return ExtendedKey(scan::PageDown); }

TempDir::TempDir() {
  static std::atomic<int> counter{0};
  path_ = fs::temp_directory_path() / ("velk-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
  fs::remove_all(path_);
  fs::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteBytes(const fs::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

std::vector<std::string> NamesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

HolderScan HolderOfDescriptor(const int& fd) {
  return [&fd](const std::vector<WatchedFile>& files) {
    std::vector<FileHolder> holders;
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0) return holders;
    for (const WatchedFile& f : files)
      if (f.device == st.st_dev && f.inode == st.st_ino) holders.push_back({4711, "dosbox", f.name});
    return holders;
  };
}

HolderScan NodesHolding(std::vector<std::string> held, std::vector<std::pair<int, std::string>> nodes) {
  return [held, nodes](const std::vector<WatchedFile>& files) {
    std::vector<FileHolder> holders;
    for (const WatchedFile& file : files) {
      std::string lower = file.name;
      std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char ch) { return std::tolower(ch); });
      if (std::find(held.begin(), held.end(), lower) == held.end()) continue;
      for (const auto& [pid, program] : nodes) holders.push_back({pid, program, file.name});
    }
    return holders;
  };
}

std::string CrLf(std::initializer_list<std::string_view> lines) {
  std::string all;
  for (auto line : lines) {
    all += line;
    all += "\r\n";
  }
  return all;
}

RunUser TestUser() { return {"sysop", 1000, ""}; }

Platform TestPlatform() {
  Platform p{[] { return std::string(TestToday); }};
  p.patience = TestPatience;
  p.now = [] { return std::string(TestNow); };
  p.user = TestUser;
  return p;
}

Harness::Harness() : Harness(fs::path{}) {}

Harness::Harness(const fs::path& gameDir)
    : base(gameDir.empty() ? dir.path() : gameDir), program(console, base, TestPlatform()) {}

std::string Trimmed(const Screen& s, int r) {
  std::string text = s.RowText(r);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string ScreenText(const Screen& s) {
  std::string text;
  for (int r = 1; r <= ScreenRows; ++r) text += Trimmed(s, r) + "\n";
  return text;
}

int ColorOf(const Screen& s, int r, int c) {
  const Cell& cell = s.At(r, c);
  return (cell.attr & 0x0F) + ((cell.attr & 0x80) ? 16 : 0);
}

std::string Harness::RowTrimmed(int r) const { return Trimmed(console.screen, r); }

int Harness::ColorAt(int r, int c) const { return ColorOf(console.screen, r, c); }

}  // namespace velk::test
