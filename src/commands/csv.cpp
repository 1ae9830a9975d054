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

namespace {

// Reads the records one field at a time, counting lines as it goes.
class CsvScanner {
 public:
  explicit CsvScanner(std::string_view text) : text_(text) {
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
  }

  std::optional<std::vector<CsvRow>> Rows(std::string& problem) {
    std::vector<CsvRow> rows;
    while (pos_ < text_.size()) {
      if (AtLineEnd()) {
        SkipLineEnd();   // an empty line
        continue;
      }
      CsvRow row{line_, {}};
      for (;;) {
        std::optional<std::string> field = Field(problem);
        if (!field) return std::nullopt;
        row.fields.push_back(std::move(*field));
        if (pos_ < text_.size() && text_[pos_] == ',') {
          ++pos_;
          continue;
        }
        SkipLineEnd();
        break;
      }
      rows.push_back(std::move(row));
    }
    return rows;
  }

 private:
  bool AtLineEnd() const { return text_[pos_] == '\n' || text_.substr(pos_, 2) == "\r\n"; }
  bool AtFieldEnd() const { return pos_ >= text_.size() || text_[pos_] == ',' || AtLineEnd(); }

  void SkipLineEnd() {
    if (pos_ >= text_.size()) return;
    pos_ += text_[pos_] == '\r' ? 2 : 1;
    ++line_;
  }

  std::optional<std::string> Field(std::string& problem) {
    std::string field;
    if (pos_ < text_.size() && text_[pos_] == '"') return Quoted(problem);
    while (!AtFieldEnd()) {
      if (text_[pos_] == '"') {
        problem = "line " + std::to_string(line_) + ": a double quote inside a field that does not start with one";
        return std::nullopt;
      }
      field += text_[pos_++];
    }
    return field;
  }

  std::optional<std::string> Quoted(std::string& problem) {
    const int start = line_;
    std::string field;
    ++pos_;
    for (;;) {
      if (pos_ >= text_.size()) {
        problem = "line " + std::to_string(start) + ": a double quote opens a field that is never closed";
        return std::nullopt;
      }
      const char ch = text_[pos_++];
      if (ch == '\n') ++line_;
      if (ch != '"') {
        field += ch;
      } else if (pos_ < text_.size() && text_[pos_] == '"') {
        field += '"';
        ++pos_;
      } else if (AtFieldEnd()) {
        return field;
      } else {
        problem = "line " + std::to_string(line_) + ": text after the closing double quote of a field";
        return std::nullopt;
      }
    }
  }

  std::string_view text_;
  size_t pos_ = 0;
  int line_ = 1;
};

}  // namespace

std::optional<std::vector<CsvRow>> ParseCsv(std::string_view text, std::string& problem) {
  return CsvScanner(text).Rows(problem);
}

}  // namespace velk
