#include "recordfile/size_limit.h"

#include <algorithm>
#include <cctype>

#include "base/fatal_error.h"

namespace velk {

namespace {

struct Limit {
  const char* name;
  off_t bytes;
};

constexpr Limit Limits[] = {
    {"player.dat", 16 * MiB}, {"monster.dat", 4 * MiB}, {"fights.dat", 1 * MiB},
    {"locked.dat", 1 * MiB},  {"time.dat", 1 * MiB},    {"compplay.dat", 1 * MiB},
};

}  // namespace

std::optional<off_t> SizeLimitOf(std::string_view name) {
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const Limit& limit : Limits)
    if (lower == limit.name) return limit.bytes;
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
