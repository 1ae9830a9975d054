#pragma once
// Comma-separated values as spreadsheets read and write them (RFC 4180):
// fields split by commas, records by CR LF; a field in double quotes may
// hold commas, quotes (doubled) and line ends.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velk {

// A quoted field: the text between double quotes, its quotes doubled.
std::string CsvQuoted(std::string_view text);
// The fields joined by commas, ended by CR LF; each field as given.
std::string CsvRecord(const std::vector<std::string>& fields);

struct CsvRow {
  int line;   // the line the record starts on, counted from 1
  std::vector<std::string> fields;
};

// The records of a text, a leading UTF-8 byte order mark and empty lines
// left out. Records may end in CR LF or in LF alone. A text that breaks the
// form gives nothing, with `problem` saying where.
std::optional<std::vector<CsvRow>> ParseCsv(std::string_view text, std::string& problem);

}  // namespace velk
