#include "commands/player_json.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <istream>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <utility>

#include "console/cp437.h"

namespace velk {

using Json = nlohmann::ordered_json;

namespace {

std::string Where(size_t index) { return "player " + std::to_string(index + 1); }

// Builds the players while the parser reads, one object at a time, without
// a tree of the whole file: time linear in the file, memory bounded by the
// players kept (at most a roster's worth) and the problems shown.
class PlayersReader {
 public:
  explicit PlayersReader(ImportProblems& problems) : problems_(problems) {}

  bool null() { return Scalar(nullptr, nullptr); }
  bool boolean(bool) { return Scalar(nullptr, nullptr); }
  bool number_integer(Json::number_integer_t v) { return Number(static_cast<double>(v)); }
  bool number_unsigned(Json::number_unsigned_t v) { return Number(static_cast<double>(v)); }
  bool number_float(Json::number_float_t v, const Json::string_t& text) {
    if (!std::isfinite(v)) {
      // As the parser says it when it builds a tree.
      problems_.Stop("number overflow parsing '" + text + "'");
      return false;
    }
    return Number(v);
  }
  bool string(Json::string_t& v) { return Scalar(nullptr, &v); }
  bool binary(Json::binary_t&) { return Scalar(nullptr, nullptr); }
  bool start_object(size_t) { return Open(true); }
  bool start_array(size_t) { return Open(false); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }
  bool key(Json::string_t& name) {
    if (skipFrom_ != 0) return true;
    column_ = PlayerFieldNamed(name);
    if (!column_) {
      problems_.Add(Where(index_) + ": unknown key \"" + name + "\"");
    } else if (seen_[Slot(*column_)]) {
      problems_.Add(Where(index_) + ": the key \"" + name + "\" stands twice");
    }
    if (column_) seen_[Slot(*column_)] = true;
    return true;
  }
  bool parse_error(size_t, const std::string&, const nlohmann::detail::exception& e) {
    // "[json.exception.parse_error.101] parse error at line 2, column 5: ..."
    // Its "last read" may quote a long stretch of the file: a line's worth is enough.
    const std::string_view what = e.what();
    const std::string_view text = what.substr(what.find(']') + 2);
    problems_.Stop(text.size() <= 300 ? std::string(text) : std::string(text.substr(0, 297)) + "...");
    return false;
  }

  std::vector<PlayerRow> Rows() {
    if (players_ > static_cast<size_t>(MaxPlayers))
      problems_.Stop(std::to_string(players_) + " players, more than the 908 a roster holds");
    return std::move(rows_);
  }

 private:
  static size_t Slot(const PlayerField& column) { return static_cast<size_t>(&column - PlayerFields().data()); }

  bool Number(double v) { return Scalar(&v, nullptr); }

  // A value that is no container; `number` or `text` say which kind it is.
  bool Scalar(const double* number, const std::string* text) {
    if (skipFrom_ != 0) return true;
    if (depth_ == 0) return NoArray();
    if (depth_ == 1) {
      problems_.Add(Where(elements_++) + ": not an object of the player's fields");
    } else if (column_) {
      Take(number, text);
    }
    return true;
  }

  void Take(const double* number, const std::string* text) {
    std::optional<std::string> problem;
    if (column_->kind == FieldKind::Text) {
      problem = text ? TakeText(*column_, *text, row_) : "is not a text";
    } else {
      problem = number ? TakeNumber(*column_, *number, row_) : "is not a number";
    }
    if (problem) problems_.Add(Where(index_) + ", " + column_->name + ": " + *problem);
  }

  bool Open(bool object) {
    if (skipFrom_ != 0) {
      ++depth_;
      return true;
    }
    if (depth_ == 0) {
      if (object) return NoArray();
    } else if (depth_ == 1 && object) {
      index_ = elements_++;
      row_ = PlayerRow{};
      seen_.fill(false);
      column_ = nullptr;
    } else {
      // A container where a player or a value belongs: said once, not read.
      if (depth_ == 1) problems_.Add(Where(elements_++) + ": not an object of the player's fields");
      if (depth_ == 2 && column_) Take(nullptr, nullptr);
      skipFrom_ = depth_ + 1;
    }
    ++depth_;
    return true;
  }

  bool Close() {
    if (skipFrom_ != 0) {
      if (skipFrom_ == depth_) skipFrom_ = 0;
    } else if (depth_ == 2) {
      EndPlayer();
    }
    --depth_;
    return true;
  }

  void EndPlayer() {
    for (const PlayerField& column : PlayerFields()) {
      if (seen_[Slot(column)]) continue;
      if (problems_.Full()) {
        problems_.Count(1);
      } else {
        problems_.Add(Where(index_) + ": the key \"" + column.name + "\" is missing");
      }
    }
    if (++players_ <= static_cast<size_t>(MaxPlayers)) rows_.push_back(std::move(row_));
  }

  bool NoArray() {
    problems_.Add("the file holds no array of players");
    return false;
  }

  ImportProblems& problems_;
  int depth_ = 0;                        // containers open
  int skipFrom_ = 0;                     // the depth of a container passed over, or 0
  size_t elements_ = 0;                  // values of the array so far
  size_t index_ = 0;                     // the element the player read stands at
  size_t players_ = 0;                   // objects read
  const PlayerField* column_ = nullptr;  // the key of the value next, when known
  std::array<bool, PlayerTextFields + PlayerStatFields> seen_{};
  PlayerRow row_;
  std::vector<PlayerRow> rows_;
};

// The parser keeps every byte since the last text, number or literal for
// its error message (and writes a blank as eight bytes there): a file of
// nothing but brackets, commas and blanks would cost that many times its
// size. No export has more than a few of them in a row, so a long run is
// refused before the parser sees it.
class RunGuard : public std::streambuf {
 public:
  static constexpr size_t MostStructure = 4 * 1024 * 1024;  // brackets, commas, colons
  static constexpr size_t MostBlanks = 64 * 1024;
  struct TooLong {
    int line;
  };

  explicit RunGuard(std::streambuf& from) : from_(from) {}

 protected:
  int_type underflow() override {
    const std::streamsize n = from_.sgetn(buffer_, sizeof buffer_);
    if (n <= 0) return traits_type::eof();
    for (std::streamsize i = 0; i < n; ++i) Look(buffer_[i]);
    setg(buffer_, buffer_, buffer_ + n);
    return traits_type::to_int_type(buffer_[0]);
  }

 private:
  void Look(char ch) {
    if (ch == '\n') ++line_;
    if (inText_) {
      if (escaped_) {
        escaped_ = false;
      } else if (ch == '\\') {
        escaped_ = true;
      } else if (ch == '"') {
        inText_ = false;
      }
      return;
    }
    if (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r') {
      if (++blanks_ > MostBlanks) throw TooLong{line_};
    } else if (ch == '[' || ch == ']' || ch == '{' || ch == '}' || ch == ',' || ch == ':') {
      if (++structure_ > MostStructure) throw TooLong{line_};
    } else {
      // A value starts: the parser forgets what came before.
      inText_ = ch == '"';
      blanks_ = structure_ = 0;
    }
  }

  std::streambuf& from_;
  char buffer_[64 * 1024];
  bool inText_ = false, escaped_ = false;
  size_t blanks_ = 0, structure_ = 0;
  int line_ = 1;
};

std::vector<PlayerRow> ReadPlayers(std::streambuf& from, ImportProblems& problems) {
  PlayersReader reader(problems);
  RunGuard guard(from);
  std::istream in(&guard);
  try {
    Json::sax_parse(in, &reader);
  } catch (const RunGuard::TooLong& e) {
    problems.Stop("line " + std::to_string(e.line) +
                  ": more than 4 MiB of brackets and commas, or 64 KiB of blanks, with no value among them");
    return {};
  }
  return reader.Rows();
}

}  // namespace

void WritePlayersJson(const PlayerRoster& r, std::ostream& out) {
  if (r.playerCount == 0) {
    out << "[]\n";
    return;
  }
  // One player's object at a time, as a dump of the whole array would
  // indent it, so that no tree of the whole roster is built.
  out << "[\n";
  for (int player = 1; player <= r.playerCount; ++player) {
    Json object = Json::object();
    for (const PlayerField& column : PlayerFields()) {
      if (column.kind == FieldKind::Text) {
        object[column.name] = Cp437TextToUtf8(r.playerText[player][column.field]);
      } else {
        object[column.name] = r.playerStats[player][column.field];
      }
    }
    // Line ends stand only between the object's lines: texts hold "\n" escaped.
    const std::string text = object.dump(2);
    out << "  ";
    for (char ch : text) {
      out << ch;
      if (ch == '\n') out << "  ";
    }
    out << (player < r.playerCount ? ",\n" : "\n");
  }
  out << "]\n";
}

std::string PlayersToJson(const PlayerRoster& r) {
  std::ostringstream out;
  WritePlayersJson(r, out);
  return out.str();
}

std::vector<PlayerRow> PlayersFromJson(std::string_view text, ImportProblems& problems) {
  // The text read in place, not copied.
  struct View : std::streambuf {
    explicit View(std::string_view v) {
      char* start = const_cast<char*>(v.data());
      setg(start, start, start + v.size());
    }
  } view(text);
  return ReadPlayers(view, problems);
}

std::vector<PlayerRow> PlayersFromJson(std::istream& in, ImportProblems& problems) {
  return ReadPlayers(*in.rdbuf(), problems);
}

}  // namespace velk
