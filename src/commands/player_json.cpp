#include "commands/player_json.h"

#include <nlohmann/json.hpp>

#include <set>

#include "console/cp437.h"

namespace velk {

using Json = nlohmann::ordered_json;

namespace {

std::string Where(size_t index) { return "player " + std::to_string(index + 1); }

// Keys the parser would otherwise take twice, keeping only the last value.
struct DuplicateKeys {
  std::vector<std::string>& problems;
  size_t objects = 0;
  std::set<std::string> seen;

  bool operator()(int depth, Json::parse_event_t event, Json& parsed) {
    if (event == Json::parse_event_t::object_start && depth == 1) {
      ++objects;
      seen.clear();
    } else if (event == Json::parse_event_t::key && depth == 2 && !seen.insert(parsed.get<std::string>()).second) {
      problems.push_back(Where(objects - 1) + ": the key \"" + parsed.get<std::string>() + "\" stands twice");
    }
    return true;
  }
};

std::optional<std::string> TakeValue(const PlayerColumn& column, const Json& value, PlayerRow& row) {
  if (column.text) {
    if (!value.is_string()) return "is not a text";
    return TakeText(column, value.get_ref<const std::string&>(), row);
  }
  if (!value.is_number()) return "is not a number";
  return TakeNumber(column, value.get<double>(), row);
}

PlayerRow TakePlayer(const Json& object, size_t index, std::vector<std::string>& problems) {
  PlayerRow row;
  for (const auto& [key, value] : object.items()) {
    if (!PlayerColumnNamed(key)) problems.push_back(Where(index) + ": unknown key \"" + key + "\"");
  }
  for (const PlayerColumn& column : PlayerColumns()) {
    auto found = object.find(column.name);
    if (found == object.end()) {
      problems.push_back(Where(index) + ": the key \"" + column.name + "\" is missing");
    } else if (auto problem = TakeValue(column, *found, row)) {
      problems.push_back(Where(index) + ", " + column.name + ": " + *problem);
    }
  }
  return row;
}

}  // namespace

std::string PlayersToJson(const PlayerRoster& r) {
  Json players = Json::array();
  for (int player = 1; player <= r.playerCount; ++player) {
    Json object = Json::object();
    for (const PlayerColumn& column : PlayerColumns()) {
      if (column.text) {
        object[column.name] = Cp437TextToUtf8(r.playerText[player][column.field]);
      } else {
        object[column.name] = r.playerStats[player][column.field];
      }
    }
    players.push_back(std::move(object));
  }
  return players.dump(2) + "\n";
}

std::vector<PlayerRow> PlayersFromJson(std::string_view text, std::vector<std::string>& problems) {
  Json players;
  try {
    players = Json::parse(text, DuplicateKeys{problems, 0, {}});
  } catch (const Json::exception& e) {
    // "[json.exception.parse_error.101] parse error at line 2, column 5: ...",
    // or a number too large for any type: "... number overflow parsing '1e999'"
    std::string what = e.what();
    problems.push_back(what.substr(what.find(']') + 2));
    return {};
  }
  if (!players.is_array()) {
    problems.push_back("the file holds no array of players");
    return {};
  }
  std::vector<PlayerRow> rows;
  for (size_t i = 0; i < players.size(); ++i) {
    if (!players[i].is_object()) {
      problems.push_back(Where(i) + ": not an object of the player's fields");
      continue;
    }
    rows.push_back(TakePlayer(players[i], i, problems));
  }
  return rows;
}

}  // namespace velk
