#pragma once
// A data file held open past its replacement. A game node that opened the
// file before a save renamed a new version over it goes on writing into the
// old file through its handle; holding the old file open keeps those writes
// readable, so the save can take them in afterwards.
#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace velk {

class HeldFile {
 public:
  // Opens `name` in `dir` under the link rule of data_file.h, as a reader
  // would (a missing file is error 53). The handle is not inherited by a
  // program started in place of this one.
  HeldFile(const std::filesystem::path& dir, std::string_view name);
  // Holds a copy of the open descriptor `fd` of the file `path`.
  HeldFile(int fd, std::filesystem::path path);
  ~HeldFile();
  HeldFile(HeldFile&& other) noexcept;
  HeldFile& operator=(HeldFile&& other) noexcept;
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;

  // Every byte the file holds now, read from its start through the handle.
  std::string Bytes() const { return BytesFrom(0); }
  // The bytes from `offset` to the end, as they are now.
  std::string BytesFrom(off_t offset) const;
  int Fd() const { return fd_; }
  // True when `st` is the status of this very file.
  bool Is(const struct stat& st) const { return st.st_dev == dev_ && st.st_ino == ino_; }
  dev_t Device() const { return dev_; }
  ino_t Inode() const { return ino_; }
  // The name it was opened under.
  const std::filesystem::path& Path() const { return path_; }

 private:
  void Identify();

  std::filesystem::path path_;
  int fd_ = -1;
  dev_t dev_ = 0;
  ino_t ino_ = 0;
};

}  // namespace velk
