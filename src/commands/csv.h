#pragma once
// Comma-separated values as spreadsheets read and write them (RFC 4180):
// fields split by commas, records by CR LF; a field in double quotes may
// hold commas, quotes (doubled) and line ends.
#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace velk {

// A quoted field: the text between double quotes, its quotes doubled.
std::string CsvQuoted(std::string_view text);
// The fields joined by commas, ended by CR LF; each field as given.
std::string CsvRecord(const std::vector<std::string>& fields);

struct CsvRow {
  int line = 0;                     // the line the record starts on, counted from 1
  std::vector<std::string> fields;  // the first CsvReader::KeptFields of them
  size_t count = 0;                 // how many fields the record has
};

// The records of a text as it streams by, a leading UTF-8 byte order mark
// and empty lines left out. Records may end in CR LF or in LF alone.
class CsvReader {
 public:
  // More fields than any record of the import has are counted, not kept, so
  // a line of commas costs no memory.
  static constexpr size_t KeptFields = 64;

  explicit CsvReader(std::istream& in);
  // The next record; false at the end of the text, or (with `problem`
  // saying where) at a place that breaks the form.
  bool Next(CsvRow& row, std::string& problem);

 private:
  int Peek(size_t ahead = 0);  // a byte, or -1 past the end
  int Get();
  bool AtLineEnd();
  bool AtFieldEnd();
  void SkipLineEnd();
  bool Field(std::string& field, std::string& problem);
  bool Quoted(std::string& field, std::string& problem);

  std::streambuf& in_;
  std::string ahead_;  // bytes taken from the stream and not yet read
  int line_ = 1;
};

}  // namespace velk
