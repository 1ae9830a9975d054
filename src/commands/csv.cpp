/*
 * Builds quoted fields and whole records for output, and parses records back from a stream buffer
 * one byte at a time. Next drives the parsing: Field or Quoted stops in front of the comma or line
 * end, which Next then consumes. They see the input only through Peek and Get, so bytes looked at
 * early wait in ahead_. line_ advances at line ends inside quotes too, which keeps the line
 * numbers in rows and messages right.
 */
#include "commands/csv.h"

namespace velk {

std::string CsvQuoted(std::string_view text) {
  std::string quoted = "\"";
  for (char ch : text) {
    if (ch == '"') quoted += '"';
    quoted += ch;
  }
  quoted += '"';
  return quoted;
}

std::string CsvRecord(const std::vector<std::string>& fields) {
  std::string record;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) record += ',';
    record += fields[i];
  }
  record += "\r\n";
  return record;
}

CsvReader::CsvReader(std::istream& in) : in_(*in.rdbuf()) {
  // Left in place, the mark would become part of the first field, and a quote after it would be
  // refused as one inside an unquoted field.
  if (Peek() == 0xEF && Peek(1) == 0xBB && Peek(2) == 0xBF) ahead_.erase(0, 3);
}

int CsvReader::Peek(size_t ahead) {
  while (ahead_.size() <= ahead) {
    const int ch = in_.sbumpc();
    if (ch == std::char_traits<char>::eof()) return -1;
    ahead_.push_back(static_cast<char>(ch));
  }
  return static_cast<unsigned char>(ahead_[ahead]);
}

int CsvReader::Get() {
  const int ch = Peek();
  if (ch >= 0) ahead_.erase(0, 1);
  return ch;
}

bool CsvReader::AtLineEnd() { return Peek() == '\n' || (Peek() == '\r' && Peek(1) == '\n'); }
bool CsvReader::AtFieldEnd() { return Peek() < 0 || Peek() == ',' || AtLineEnd(); }

void CsvReader::SkipLineEnd() {
  if (Peek() < 0) return;
  if (Get() == '\r') Get();
  ++line_;
}

// At the end of the text `problem` stays as it was, so a caller that passes it in empty can tell
// the end from a failure.
bool CsvReader::Next(CsvRow& row, std::string& problem) {
  while (Peek() >= 0 && AtLineEnd()) SkipLineEnd();  // empty lines
  if (Peek() < 0) return false;
  row = CsvRow{line_, {}, 0};
  std::string field;
  for (;;) {
    if (!Field(field, problem)) return false;
    if (row.count++ < KeptFields) row.fields.push_back(std::move(field));
    field.clear();
    // After a comma another field is due, even an empty one: "a," at the end of the text has two
    // fields.
    if (Peek() == ',') {
      Get();
      continue;
    }
    SkipLineEnd();
    return true;
  }
}

bool CsvReader::Field(std::string& field, std::string& problem) {
  if (Peek() == '"') return Quoted(field, problem);
  while (!AtFieldEnd()) {
    if (Peek() == '"') {
      problem = "line " + std::to_string(line_) + ": a double quote inside a field that does not start with one";
      return false;
    }
    field += static_cast<char>(Get());
  }
  return true;
}

bool CsvReader::Quoted(std::string& field, std::string& problem) {
  const int start = line_;
  Get();
  for (;;) {
    const int ch = Get();
    if (ch < 0) {
      problem = "line " + std::to_string(start) + ": a double quote opens a field that is never closed";
      return false;
    }
    if (ch == '\n') ++line_;
    if (ch != '"') {
      field += static_cast<char>(ch);
    } else if (Peek() == '"') {
      field += '"';
      Get();
    } else if (AtFieldEnd()) {
      return true;
    } else {
      problem = "line " + std::to_string(line_) + ": text after the closing double quote of a field";
      return false;
    }
  }
}

}  // namespace velk
