#include "backup/manifest.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "backup/scoped_fd.h"
#include "base/fatal_error.h"
#include "recordfile/file_detail.h"
#include "recordfile/syscalls.h"

namespace velk {

namespace {

constexpr const char* Heading = "velkbak run ";
constexpr const char* WorkName = ManifestWorkName;
constexpr size_t BlockSize = 64 * 1024;
// Far beyond any real manifest (a run keeps a few dozen files at most).
constexpr size_t MaxManifestSize = 1 << 20;

// A 64-bit checksum, four lanes of eight bytes at a time so that a large
// message file costs little more than reading it: it tells a changed or
// truncated copy from the one kept. Only the run folder's owner can write
// it, so it need not resist forgery.
class Sum64 {
 public:
  void Add(const char* data, size_t n) {
    length_ += n;
    if (held_ > 0) {
      const size_t take = std::min(n, Stride - held_);
      std::memcpy(block_ + held_, data, take);
      held_ += take;
      data += take;
      n -= take;
      if (held_ < Stride) return;
      Mix(block_);
      held_ = 0;
    }
    for (; n >= Stride; data += Stride, n -= Stride) Mix(data);
    std::memcpy(block_, data, n);
    held_ = n;
  }
  std::string Hex() {
    // The tail, zero-padded, and the length, so no two inputs differ only
    // in trailing zero bytes.
    std::memset(block_ + held_, 0, Stride - held_);
    Mix(block_);
    std::uint64_t h = length_;
    for (std::uint64_t lane : lanes_) h = Scramble(h ^ lane);
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
  }

 private:
  static constexpr size_t Stride = 32;
  static std::uint64_t Scramble(std::uint64_t h) {
    h *= 0x9e3779b97f4a7c15ULL;
    return h ^ (h >> 29);
  }
  void Mix(const char* block) {
    for (int i = 0; i < 4; ++i) {
      std::uint64_t word;
      std::memcpy(&word, block + 8 * i, 8);
      lanes_[i] = Scramble(lanes_[i] ^ word);
    }
  }
  std::uint64_t lanes_[4] = {1, 2, 3, 4};
  std::uint64_t length_ = 0;
  char block_[Stride] = {};
  size_t held_ = 0;
};

void WriteAll(int fd, const std::string& text, const std::filesystem::path& where) {
  for (size_t done = 0; done < text.size();) {
    ssize_t n = sys::Write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = ENOSPC;
    if (n <= 0) detail::ThrowErrno(errno, "keep a backup", where / ManifestName);
    done += static_cast<size_t>(n);
  }
}

}  // namespace

std::string ManifestText(const Manifest& m) {
  std::ostringstream out;
  out << Heading << m.run << '\n' << "time " << static_cast<long long>(m.time) << '\n';
  out << "user " << m.user << ' ' << m.userName << '\n';
  for (const ManifestFile& f : m.files) out << "file " << f.size << ' ' << f.checksum << ' ' << f.name << '\n';
  out << "end\n";
  return out.str();
}

std::optional<Manifest> ParseManifest(std::string_view text) {
  std::istringstream in{std::string(text)};
  Manifest m;
  std::string line;
  if (!std::getline(in, line) || line.rfind(Heading, 0) != 0) return std::nullopt;
  m.run = line.substr(std::string_view(Heading).size());
  long long time = 0;
  unsigned long user = 0;
  if (!std::getline(in, line) || std::sscanf(line.c_str(), "time %lld", &time) != 1) return std::nullopt;
  m.time = static_cast<std::time_t>(time);
  if (!std::getline(in, line) || line.rfind("user ", 0) != 0) return std::nullopt;
  std::istringstream userLine(line.substr(5));
  if (!(userLine >> user)) return std::nullopt;
  m.user = static_cast<uid_t>(user);
  std::getline(userLine >> std::ws, m.userName);
  // A manifest cut short (never the case for one renamed into place whole)
  // lacks its last line.
  while (std::getline(in, line)) {
    if (line == "end") return in.peek() == EOF ? std::optional<Manifest>(m) : std::nullopt;
    ManifestFile f;
    std::istringstream fileLine(line);
    std::string word;
    if (!(fileLine >> word >> f.size >> f.checksum) || word != "file" || f.checksum.size() != 16) return std::nullopt;
    fileLine.get();
    std::getline(fileLine, f.name);
    if (f.name.empty()) return std::nullopt;
    m.files.push_back(f);
  }
  return std::nullopt;
}

std::optional<ManifestFile> SumOf(int fd) {
  ManifestFile f;
  Sum64 sum;
  std::string block(BlockSize, '\0');
  for (off_t at = 0;;) {
    ssize_t n = pread(fd, block.data(), block.size(), at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    sum.Add(block.data(), static_cast<size_t>(n));
    at += n;
    f.size += static_cast<std::uint64_t>(n);
  }
  f.checksum = sum.Hex();
  return f;
}

void WriteManifest(int run, const Manifest& m, const std::filesystem::path& where) {
  // The folder is this user's own and closed to others: a fixed work name
  // meets nothing but a leftover of an earlier, killed attempt.
  unlinkat(run, WorkName, 0);
  ScopedFd out(openat(run, WorkName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!out.ok()) detail::ThrowErrno(errno, "keep a backup", where / ManifestName);
  WriteAll(out.get(), ManifestText(m), where);
  if (sys::Fsync(out.get()) != 0) detail::ThrowErrno(errno, "keep a backup", where / ManifestName);
  if (renameat(run, WorkName, run, ManifestName) != 0) detail::ThrowErrno(errno, "keep a backup", where / ManifestName);
  if (sys::Fsync(run) != 0 && errno != EINVAL && errno != ENOTSUP) detail::ThrowErrno(errno, "keep a backup", where);
}

std::optional<Manifest> ReadManifest(int run, const char* name) {
  ScopedFd in(openat(run, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat st {};
  if (!in.ok() || fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<size_t>(st.st_size) > MaxManifestSize)
    return std::nullopt;
  std::string text(static_cast<size_t>(st.st_size), '\0');
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = read(in.get(), text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    done += static_cast<size_t>(n);
  }
  return ParseManifest(text);
}

std::string UserName(uid_t uid) {
  if (const passwd* pw = getpwuid(uid)) return pw->pw_name;
  return std::to_string(uid);
}

}  // namespace velk
