#pragma once
// A second, deliberately plain reading of record file bytes held in memory,
// written from the field rules rather than from the streaming reader: the
// fuzz targets run both on the same bytes and compare every result. A read
// past the end gives no value (the streaming reader throws error 62 there).
#include <optional>
#include <string>
#include <string_view>

namespace velk::fuzz {

class ModelReader {
 public:
  explicit ModelReader(std::string_view bytes) : bytes_(bytes) {}

  bool AtEndOfFile() const { return AtEnd(); }

  // The collected text of the next number field (before conversion).
  std::optional<std::string> NumberField() {
    SkipBlanks();
    if (AtEnd()) return std::nullopt;
    std::string field;
    bool endedAtEnd = false;
    for (;;) {
      if (AtEnd()) {
        endedAtEnd = true;
        break;
      }
      char ch = bytes_[pos_];
      if (ch == ',' || ch == ' ' || ch == '\r') break;
      ++pos_;
      if (ch == '\t' || ch == '\n') continue;
      field += ch;
      if (field.size() == 255) break;
    }
    if (!endedAtEnd) {
      while (!AtEnd() && (Is(' ') || Is('\t') || Is('\n'))) ++pos_;
      if (Is('\r')) {
        ++pos_;
        if (Is('\n')) ++pos_;
      } else if (Is(',')) {
        ++pos_;
      }
    }
    return field;
  }

  std::optional<std::string> StringField() {
    SkipBlanks();
    if (AtEnd()) return std::nullopt;
    std::string field;
    if (Is('"')) {
      ++pos_;
      while (!AtEnd() && !Is('"')) field += bytes_[pos_++];
      if (AtEnd()) return field;
      ++pos_;
      while (Is(' ') || Is('\t') || Is('\n')) ++pos_;
    } else {
      while (!AtEnd() && !Is(',') && !Is('\r')) {
        char ch = bytes_[pos_++];
        if (ch != '\t' && ch != '\n') field += ch;
      }
    }
    if (Is(',')) {
      ++pos_;
    } else if (Is('\r')) {
      ++pos_;
      if (Is('\n')) ++pos_;
    }
    return field;
  }

  std::optional<std::string> LineField() {
    if (AtEnd()) return std::nullopt;
    std::string line;
    while (!AtEnd() && !Is('\r')) line += bytes_[pos_++];
    if (Is('\r')) {
      ++pos_;
      if (Is('\n')) ++pos_;
    }
    return line;
  }

 private:
  // Byte 0x1A ends the file wherever it stands.
  bool AtEnd() const { return pos_ >= bytes_.size() || bytes_[pos_] == '\x1A'; }
  bool Is(char ch) const { return pos_ < bytes_.size() && bytes_[pos_] == ch; }
  void SkipBlanks() {
    while (Is(' ')) ++pos_;
  }

  std::string_view bytes_;
  size_t pos_ = 0;
};

}  // namespace velk::fuzz
