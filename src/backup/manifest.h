#pragma once
// The manifest of a backup run: a small text file in the run's folder,
// rewritten after each file the run keeps and before the change that file
// is kept for. It names the run, when it started, who made it, and each
// kept file with its size and checksum, so that a folder renamed, half made
// or changed since is told from the run it claims to be.
#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velk {

// No extension, so it is never taken for one of the game's files.
constexpr const char* ManifestName = "manifest";
// The next manifest while it is written, renamed over ManifestName once whole.
constexpr const char* ManifestWorkName = "manifest.new";

struct ManifestFile {
  std::string name;  // as on disk in the game directory and the run
  std::uint64_t size = 0;
  std::string checksum;  // 16 hex digits
};

struct Manifest {
  std::string run;       // the folder's name when the run made it
  std::time_t time = 0;  // when the run started
  uid_t user = 0;
  std::string userName;
  std::vector<ManifestFile> files;
};

std::string ManifestText(const Manifest& m);
// Nothing when the text is not a whole manifest.
std::optional<Manifest> ParseManifest(std::string_view text);

// The size and checksum of the open file `fd`, read from its start; errno
// and nothing when it cannot be read.
std::optional<ManifestFile> SumOf(int fd);

// Replaces the manifest of the open run folder `run` in one step and makes
// it durable, together with every entry made in the folder before it.
// Errors (FatalError) name `where`, the folder.
void WriteManifest(int run, const Manifest& m, const std::filesystem::path& where);

// The manifest of the open run folder (or its next one, by `name`); nothing
// when it is missing or not one.
std::optional<Manifest> ReadManifest(int run, const char* name = ManifestName);

// The name of user `uid`, or its number when it has none.
std::string UserName(uid_t uid);

}  // namespace velk
