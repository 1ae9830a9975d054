#include "commands/player_csv.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <istream>
#include <limits>
#include <streambuf>

#include "commands/csv.h"
#include "console/cp437.h"

namespace velk {

namespace {

std::string Where(int line) { return "line " + std::to_string(line); }

// A whole number as a spreadsheet writes it: an optional sign, digits, and
// optionally a point with more digits ("15", "-3", "2.5").
std::optional<double> CsvNumber(const std::string& text) {
  size_t start = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
  size_t digits = text.find_first_not_of("0123456789", start);
  // An empty cell, or a sign alone, holds no digit at all.
  if (digits == start || start == text.size()) return std::nullopt;
  if (digits != std::string::npos) {
    if (text[digits] != '.' || digits + 1 == text.size() ||
        text.find_first_not_of("0123456789", digits + 1) != std::string::npos)
      return std::nullopt;
  }
  double value = 0;
  const char* first = text.data() + (text[0] == '+' ? 1 : 0);
  if (std::from_chars(first, text.data() + text.size(), value).ec == std::errc::result_out_of_range) {
    // Beyond a double, which leaves `value` as it was: with a digit other
    // than 0 before the point, far too large for a field; else a fraction
    // too small to be whole.
    const bool large = text.substr(start, digits - start).find_first_not_of('0') != std::string::npos;
    value = large ? HUGE_VAL : std::numeric_limits<double>::denorm_min();
    if (text[0] == '-') value = -value;
  }
  return value;
}

// For each column of the file, the player column it is; problems for names
// that are unknown, missing or there twice.
std::vector<const PlayerField*> HeaderColumns(const CsvRow& header, ImportProblems& problems) {
  if (header.count > header.fields.size())
    problems.Add(Where(header.line) + ": " + std::to_string(header.count) + " columns, far more than the import knows");
  std::vector<const PlayerField*> columns;
  for (const std::string& name : header.fields) {
    const PlayerField* column = PlayerFieldNamed(name);
    if (!column) problems.Add(Where(header.line) + ": unknown column \"" + name + "\"");
    for (const PlayerField* earlier : columns)
      if (column && earlier == column) problems.Add(Where(header.line) + ": the column \"" + name + "\" stands twice");
    columns.push_back(column);
  }
  for (const PlayerField& column : PlayerFields()) {
    if (std::find(columns.begin(), columns.end(), &column) == columns.end())
      problems.Add(Where(header.line) + ": the column \"" + column.name + "\" is missing");
  }
  return columns;
}

PlayerRow TakePlayer(const CsvRow& record, const std::vector<const PlayerField*>& columns, ImportProblems& problems) {
  PlayerRow row;
  for (size_t i = 0; i < columns.size(); ++i) {
    const PlayerField& column = *columns[i];
    const std::string& text = record.fields[i];
    std::optional<std::string> problem;
    if (column.kind == FieldKind::Text) {
      problem = TakeText(column, text, row);
    } else if (std::optional<double> value = CsvNumber(text)) {
      problem = TakeNumber(column, *value, row);
    } else {
      problem = "\"" + text + "\" is not a number";
    }
    if (problem) problems.Add(Where(record.line) + ", " + column.name + ": " + *problem);
  }
  return row;
}

}  // namespace

std::string PlayersToCsv(const PlayerRoster& r) {
  std::vector<std::string> fields;
  for (const PlayerField& column : PlayerFields()) fields.emplace_back(column.name);
  std::string csv = CsvRecord(fields);
  for (int player = 1; player <= r.playerCount; ++player) {
    fields.clear();
    for (const PlayerField& column : PlayerFields()) {
      fields.push_back(column.kind == FieldKind::Text ? CsvQuoted(Cp437TextToUtf8(r.playerText[player][column.field]))
                                                      : std::to_string(r.playerStats[player][column.field]));
    }
    csv += CsvRecord(fields);
  }
  return csv;
}

std::vector<PlayerRow> PlayersFromCsv(std::istream& in, ImportProblems& problems) {
  CsvReader reader(in);
  CsvRow record;
  std::string problem;
  if (!reader.Next(record, problem)) {
    problems.Add(problem.empty() ? "the file holds no header row" : problem);
    return {};
  }
  const size_t before = problems.Total();
  const std::vector<const PlayerField*> columns = HeaderColumns(record, problems);
  if (problems.Total() > before) return {};
  std::vector<PlayerRow> rows;
  size_t players = 0;
  while (reader.Next(record, problem)) {
    if (record.count != columns.size()) {
      problems.Add(Where(record.line) + ": " + std::to_string(record.count) + " fields, the header has " +
                   std::to_string(columns.size()));
      continue;
    }
    PlayerRow row = TakePlayer(record, columns, problems);
    if (++players <= static_cast<size_t>(MaxPlayers)) rows.push_back(std::move(row));
  }
  if (!problem.empty()) {
    problems.Stop(problem);
    return {};
  }
  if (players > static_cast<size_t>(MaxPlayers))
    problems.Stop(std::to_string(players) + " players, more than the 908 a roster holds");
  return rows;
}

std::vector<PlayerRow> PlayersFromCsv(std::string_view text, ImportProblems& problems) {
  // The text read in place, not copied.
  struct View : std::streambuf {
    explicit View(std::string_view v) {
      char* start = const_cast<char*>(v.data());
      setg(start, start, start + v.size());
    }
  } view(text);
  std::istream in(&view);
  return PlayersFromCsv(in, problems);
}

}  // namespace velk
