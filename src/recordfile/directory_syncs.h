#pragma once
// A save of several files flushes each folder it renamed into once, after
// the last of its renames, instead of once per file. While a batch is open,
// the writers' directory syncs are collected; Finish makes them.
#include <filesystem>
#include <utility>
#include <vector>

namespace velk {

class DirectorySyncBatch {
 public:
  // The batch of the whole save: one opened while another is open adds
  // nothing of its own, and the outer one syncs.
  DirectorySyncBatch();
  // Without Finish (a save stopped by an error), the folders are still
  // synced, as far as they can be, so the renames made stay made.
  ~DirectorySyncBatch();
  DirectorySyncBatch(const DirectorySyncBatch&) = delete;
  DirectorySyncBatch& operator=(const DirectorySyncBatch&) = delete;

  // Syncs each folder collected once, in the order first met; a failure is
  // the fatal error the writer itself would have thrown, naming its file.
  void Finish();

  // For the writers: true when the sync of `dir` (for `forFile`) was taken
  // over by an open batch.
  static bool Defer(const std::filesystem::path& dir, const std::filesystem::path& forFile);

 private:
  bool outer_;
  std::vector<std::pair<std::filesystem::path, std::filesystem::path>> folders_;  // folder, first file
};

}  // namespace velk
