#include "recordfile/directory_syncs.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "base/fatal_error.h"
#include "recordfile/file_detail.h"

namespace velk {

namespace {
// The batch open now; one per process, as the save is.
DirectorySyncBatch* openBatch = nullptr;
}  // namespace

DirectorySyncBatch::DirectorySyncBatch() : outer_(openBatch == nullptr) {
  if (outer_) openBatch = this;
}

DirectorySyncBatch::~DirectorySyncBatch() {
  if (!outer_) return;
  try {
    Finish();
  } catch (const FatalError&) {
    // The error that stopped the save is the one reported.
  }
  openBatch = nullptr;
}

void DirectorySyncBatch::Finish() {
  if (!outer_) return;
  const auto folders = std::exchange(folders_, {});
  // Every folder is synced even after one failed; the first failure is told.
  std::exception_ptr first;
  for (const auto& [dir, file] : folders) {
    try {
      detail::SyncDirectory(dir, file);
    } catch (const FatalError&) {
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
}

bool DirectorySyncBatch::Defer(const std::filesystem::path& dir, const std::filesystem::path& forFile) {
  if (openBatch == nullptr) return false;
  auto& folders = openBatch->folders_;
  const std::filesystem::path where = dir.empty() ? std::filesystem::path(".") : dir;
  if (std::none_of(folders.begin(), folders.end(), [&](const auto& f) { return f.first == where; }))
    folders.emplace_back(where, forFile);
  return true;
}

}  // namespace velk
