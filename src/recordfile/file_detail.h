#pragma once
// Helpers shared by the reader, the writer and the file system edge.
#include <filesystem>
#include <string>
#include <vector>

namespace velk::detail {

// The names in `dir` ("." and ".." left out), sorted; none when it cannot
// be read.
std::vector<std::string> DirectoryNames(const std::filesystem::path& dir);

// True when the directory that should hold `file` does not exist (or a part
// of its path is not a directory).
bool DirectoryMissing(const std::filesystem::path& file);

// Throws the FatalError for errno `err` met during `operation` on `file`:
// ENOENT becomes 76 when the file's directory is missing, 53 otherwise.
[[noreturn]] void ThrowErrno(int err, std::string operation, const std::filesystem::path& file);

// Flushes the directory entry changes of `dir` to disk. A file system that
// cannot sync directories is accepted; a reported I/O failure is thrown.
void SyncDirectory(const std::filesystem::path& dir, const std::filesystem::path& forFile);

}  // namespace velk::detail
