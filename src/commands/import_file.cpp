#include "commands/import_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <istream>
#include <new>
#include <streambuf>

#include "commands/player_csv.h"
#include "commands/player_json.h"
#include "program/progress.h"
#include "recordfile/size_limit.h"

namespace velk {

namespace {

// The bytes of a source, a block at a time, up to the limit: what comes
// after it is not read, and the reader says so.
class LimitedInput : public std::streambuf {
 public:
  using Source = std::function<ssize_t(char*, size_t)>;  // -1 with errno on failure
  explicit LimitedInput(Source source) : source_(std::move(source)) {}

  bool TooLarge() const { return tooLarge_; }
  int Error() const { return error_; }

 protected:
  int_type underflow() override {
    if (tooLarge_ || error_ != 0) return traits_type::eof();
    ssize_t n;
    do n = source_(buffer_, sizeof buffer_);
    while (n < 0 && errno == EINTR);
    if (n < 0) error_ = errno;
    if (n <= 0) return traits_type::eof();
    total_ += n;
    if (total_ > ImportFileLimit) {
      tooLarge_ = true;
      return traits_type::eof();
    }
    setg(buffer_, buffer_, buffer_ + n);
    return traits_type::to_int_type(buffer_[0]);
  }

 private:
  Source source_;
  char buffer_[64 * 1024];
  off_t total_ = 0;
  bool tooLarge_ = false;
  int error_ = 0;
};

std::string TooLargeText() { return "larger than the " + LimitText(ImportFileLimit) + " an import file may be"; }

void ReadFrom(LimitedInput& input, DataFormat format, ImportFile& f) {
  std::istream stream(&input);
  try {
    f.rows = format == DataFormat::Json ? PlayersFromJson(stream, f.problems) : PlayersFromCsv(stream, f.problems);
  } catch (const std::bad_alloc&) {
    f.rows.clear();
    f.unreadable = "out of memory while reading it";
    return;
  }
  // What the end of the text meant is known only now: the reader may have
  // stopped it early.
  if (input.TooLarge()) f.unreadable = TooLargeText();
  if (input.Error() != 0) f.unreadable = std::strerror(input.Error());
  if (!f.unreadable.empty()) f.rows.clear();
}

}  // namespace

ImportFile ReadImportFile(const std::filesystem::path& file, DataFormat format, std::istream& in) {
  ImportFile f;
  f.source = file == "-" ? std::string("standard input") : file.string();
  if (file == "-") {
    LimitedInput input([&in](char* to, size_t size) { return static_cast<ssize_t>(in.rdbuf()->sgetn(to, size)); });
    ReadFrom(input, format, f);
    return f;
  }
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    f.unreadable = std::strerror(errno);
    return f;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    f.unreadable = std::strerror(errno);
  } else if (S_ISDIR(st.st_mode)) {
    f.unreadable = "it is a directory, not a file";
  } else if (S_ISREG(st.st_mode) && st.st_size > ImportFileLimit) {
    f.unreadable = TooLargeText();
  } else {
    // A regular file's size is known, so its reading shows how far it is.
    Progress progress("Reading", file.string(), S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0);
    uint64_t done = 0;
    LimitedInput input([fd, &progress, &done](char* to, size_t size) {
      const ssize_t n = read(fd, to, size);
      if (n > 0) progress.Update(done += static_cast<uint64_t>(n));
      return n;
    });
    ReadFrom(input, format, f);
  }
  close(fd);
  return f;
}

}  // namespace velk
