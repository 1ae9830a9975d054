/*
 * Turns a single stat of the resolved name into a comparable value; a failed stat or anything but
 * a regular file, such as a directory, yields the default stamp.
 */
#include "recordfile/file_stamp.h"

#include <sys/stat.h>

#include "recordfile/file_system.h"
#include "recordfile/syscalls.h"

namespace velk {

FileStamp StampOf(const std::filesystem::path& dir, std::string_view name) {
  struct stat st {};
  FileStamp stamp;
  if (sys::Stat(ResolveName(dir, name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return stamp;
  stamp.exists = true;
  stamp.device = st.st_dev;
  stamp.inode = st.st_ino;
  stamp.size = st.st_size;
  // Two seconds and 5 ns become 2000000005.
  stamp.modifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return stamp;
}

}  // namespace velk
