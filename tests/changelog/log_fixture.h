#pragma once
// The change log tests' game (support/game_fixture.h) and the records of a
// log as short rows to compare in tables.
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "changelog/change_log.h"
#include "support/game_fixture.h"

namespace velk::test {

// The records of a log file as "action|file|who|alias|change|field|old|new";
// each must carry the tests' time and user.
inline std::vector<std::string> Records(const fs::path& log) {
  std::vector<std::string> rows;
  if (!fs::exists(log)) return rows;
  const std::string bytes = ReadBytes(log);
  for (size_t start = 0, end; start < bytes.size(); start = end + 1) {
    end = bytes.find('\n', start);
    const auto r = nlohmann::json::parse(bytes.substr(start, end - start));
    EXPECT_EQ(r["time"], TestNow);
    EXPECT_EQ(r["user"], "sysop");
    EXPECT_EQ(r["uid"], 1000);
    std::string row;
    for (const char* key : {"action", "file", "who", "alias", "change", "field", "old", "new"})
      row += (row.empty() ? "" : "|") + r[key].get<std::string>();
    rows.push_back(row);
  }
  return rows;
}

}  // namespace velk::test
