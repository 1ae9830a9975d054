#include "recovery/unsaved_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "backup/backup_run.h"
#include "catalogue/file_catalogue.h"
#include "console/terminal_text.h"

namespace velk {

namespace {

constexpr const char* Magic = "velkedit unsaved changes 1\n";

std::string Fnv64(const std::string& bytes) {
  uint64_t hash = 1469598103934665603ULL;
  for (unsigned char b : bytes) hash = (hash ^ b) * 1099511628211ULL;
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

// Reads the text of a recovery file field by field; anything out of place
// is damage.
class Cursor {
 public:
  Cursor(const std::string& bytes, const std::string& shownAs) : bytes_(bytes), shownAs_(shownAs) {}
  [[noreturn]] void Damaged() const {
    throw UnsavedRefused{"velkedit: " + EscapedForTerminal(shownAs_) + " is damaged: not a whole recovery file"};
  }
  std::string Line() {
    const size_t end = bytes_.find('\n', at_);
    if (end == std::string::npos) Damaged();
    std::string line = bytes_.substr(at_, end - at_);
    at_ = end + 1;
    return line;
  }
  // A line "KEY VALUE...": the rest after the key.
  std::string Field(const std::string& key) {
    const std::string line = Line();
    if (line.rfind(key + " ", 0) != 0 && line != key) Damaged();
    return line.size() > key.size() ? line.substr(key.size() + 1) : std::string();
  }
  std::string Bytes(size_t count) {
    if (count > bytes_.size() - at_) Damaged();
    std::string out = bytes_.substr(at_, count);
    at_ += count;
    return out;
  }
  size_t At() const { return at_; }
  bool AtEnd() const { return at_ == bytes_.size(); }

 private:
  const std::string& bytes_;
  const std::string& shownAs_;
  size_t at_ = 0;
};

template <class T>
T Number(std::istringstream& in, const Cursor& c) {
  T value{};
  if (!(in >> value)) c.Damaged();
  return value;
}

// Only the files a save writes have unsaved changes, under their own names.
bool SavedByName(const std::string& name) {
  const GameFile* file = GameFileNamed(name);
  return file && name == file->Name && file->SaveStep > 0;
}

UnsavedFile ParseFile(Cursor& c, const std::string& header) {
  std::istringstream in(header);
  UnsavedFile f;
  in >> f.name;
  if (!SavedByName(f.name)) c.Damaged();
  f.baseExisted = Number<int>(in, c) != 0;
  const size_t baseSize = Number<size_t>(in, c), editedSize = Number<size_t>(in, c);
  std::istringstream rows(c.Field("rows"));
  for (int row; rows >> row;) f.fileRows.push_back(row);
  const int deleted = std::stoi("0" + c.Field("deleted"));
  for (int i = 0; i < deleted; ++i) {
    std::istringstream d(c.Field("player"));
    const int row = Number<int>(d, c);
    const size_t length = Number<size_t>(d, c);
    f.deleted.emplace_back(row, c.Bytes(length));
    if (c.Bytes(1) != "\n") c.Damaged();
  }
  f.base = c.Bytes(baseSize);
  f.edited = c.Bytes(editedSize);
  return f;
}

// A file written whole to `path` by way of a fresh temporary beside it.
bool WriteWhole(const std::filesystem::path& path, const std::string& bytes) {
  const std::filesystem::path temporary = path.string() + ".new";
  unlink(temporary.c_str());
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  const bool ok = done == bytes.size() && fsync(fd) == 0;
  if (close(fd) != 0 || !ok || rename(temporary.c_str(), path.c_str()) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  const int dir = open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return true;
}

std::filesystem::path BesidePath(const std::filesystem::path& gameDir, long uid) {
  return gameDir / (".velkedit-unsaved-" + std::to_string(uid));
}

std::filesystem::path InBackupsPath(const std::filesystem::path& gameDir, long uid) {
  return gameDir / BackupFolderName / ("unsaved-" + std::to_string(uid));
}

}  // namespace

std::filesystem::path UnsavedPath(const std::filesystem::path& gameDir, long uid) {
  const std::filesystem::path inBackups = InBackupsPath(gameDir, uid);
  if (access(inBackups.c_str(), F_OK) == 0) return inBackups;
  if (access(BesidePath(gameDir, uid).c_str(), F_OK) == 0) return BesidePath(gameDir, uid);
  return access((gameDir / BackupFolderName).c_str(), W_OK | X_OK) == 0 ? inBackups : BesidePath(gameDir, uid);
}

std::string FormatUnsaved(const UnsavedChanges& u) {
  std::string out = Magic;
  out += "uid " + std::to_string(u.uid) + "\nended " + u.endedAt + "\nreason " + u.reason + "\n";
  for (const UnsavedFile& f : u.files) {
    out += "file " + f.name + " " + (f.baseExisted ? "1 " : "0 ") + std::to_string(f.base.size()) + " " +
           std::to_string(f.edited.size()) + "\nrows";
    for (int row : f.fileRows) out += " " + std::to_string(row);
    out += "\ndeleted " + std::to_string(f.deleted.size()) + "\n";
    for (const auto& [row, alias] : f.deleted)
      out += "player " + std::to_string(row) + " " + std::to_string(alias.size()) + "\n" + alias + "\n";
    out += f.base + f.edited;
  }
  return out + "end " + Fnv64(out) + "\n";
}

UnsavedChanges ParseUnsaved(const std::string& bytes, const std::string& shownAs) {
  Cursor c(bytes, shownAs);
  if (c.Line() + "\n" != Magic) c.Damaged();
  UnsavedChanges u;
  std::istringstream uid(c.Field("uid"));
  u.uid = Number<long>(uid, c);
  u.endedAt = c.Field("ended");
  u.reason = c.Field("reason");
  for (;;) {
    const size_t before = c.At();
    const std::string line = c.Line();
    if (line.rfind("end ", 0) == 0) {
      if (line.substr(4) != Fnv64(bytes.substr(0, before)) || !c.AtEnd()) c.Damaged();
      return u;
    }
    if (line.rfind("file ", 0) != 0) c.Damaged();
    u.files.push_back(ParseFile(c, line.substr(5)));
  }
}

std::optional<std::filesystem::path> WriteUnsaved(const std::filesystem::path& gameDir, const UnsavedChanges& u) {
  const std::string bytes = FormatUnsaved(u);
  for (const std::filesystem::path& path : {InBackupsPath(gameDir, u.uid), BesidePath(gameDir, u.uid)}) {
    if (WriteWhole(path, bytes)) {
      // Only one place holds it: an older one at the other is stale.
      const std::filesystem::path other =
          path == InBackupsPath(gameDir, u.uid) ? BesidePath(gameDir, u.uid) : InBackupsPath(gameDir, u.uid);
      unlink(other.c_str());
      return path;
    }
  }
  return std::nullopt;
}

std::optional<UnsavedChanges> ReadUnsaved(const std::filesystem::path& gameDir, long uid) {
  const std::filesystem::path path = UnsavedPath(gameDir, uid);
  const std::string shown = path.string();
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    throw UnsavedRefused{"velkedit: " + EscapedForTerminal(shown) + " cannot be read: " + std::strerror(errno)};
  }
  struct stat st {};
  std::string bytes;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<long>(st.st_uid) == uid && (st.st_mode & 077) == 0) {
    char buffer[65536];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<size_t>(n));
    close(fd);
  } else {
    close(fd);
    throw UnsavedRefused{"velkedit: " + EscapedForTerminal(shown) +
                         " is not this user's own closed file: not taken (remove it if it is not yours)"};
  }
  UnsavedChanges u = ParseUnsaved(bytes, shown);
  if (u.uid != uid) {
    throw UnsavedRefused{"velkedit: " + EscapedForTerminal(shown) + " holds another user's changes: not taken"};
  }
  return u;
}

bool DiscardUnsaved(const std::filesystem::path& gameDir, long uid) {
  bool removed = false;
  for (const std::filesystem::path& path : {InBackupsPath(gameDir, uid), BesidePath(gameDir, uid)})
    removed = unlink(path.c_str()) == 0 || removed;
  return removed;
}

}  // namespace velk
