#include "recordfile/size_limit.h"

#include <algorithm>
#include <cctype>

#include "base/fatal_error.h"

namespace velk {

std::optional<off_t> SizeLimitOf(std::string_view name) {
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const DataFileName& file : DataFileNames)
    if (lower == file.Name && file.SizeLimit > 0) return file.SizeLimit;
  return std::nullopt;
}

std::string LimitText(off_t limit) {
  if (limit % MiB == 0) return std::to_string(limit / MiB) + " MiB";
  return std::to_string(limit) + " bytes";
}

void RefuseOversized(const std::filesystem::path& file, off_t limit) {
  ThrowFatal(OutOfMemory, "read (larger than its limit of " + LimitText(limit) + ")", file.string());
}

}  // namespace velk
