/*
 * Translates paths between host form and DOS form and tests names against the 8.3 rule, working on
 * text alone until HostPathOfDos hands the cleaned parts to ResolveName. The drive letter carries
 * no information: DosFormOf writes C: for every path, and the way back drops whatever letter is
 * there.
 */
#include "door/dos_path.h"

#include <algorithm>

#include "recordfile/file_system.h"

namespace velk {

bool IsDosForm(std::string_view text) {
  if (text.size() < 2 || text[1] != ':') return false;
  char letter = text[0];
  return (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
}

std::string DosFormOf(const std::filesystem::path& hostPath, const std::filesystem::path& base) {
  std::string text = hostPath.is_absolute() ? hostPath.string() : (base / hostPath).string();
  // Repeated slashes name the same directory here, but "\\" is no DOS path.
  text.erase(std::unique(text.begin(), text.end(), [](char a, char b) { return a == '/' && b == '/'; }), text.end());
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  for (char& ch : text) {
    if (ch == '/') ch = '\\';
  }
  // By now /home//bbs/ has become \home\bbs, while / has stayed a single backslash, so the root
  // comes out as C:\.
  return "C:" + text;
}

namespace {

bool IsDosNameCharacter(unsigned char ch) {
  if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch > 127) return true;
  return std::string_view("!#$%&'()-@^_`{}~").find(static_cast<char>(ch)) != std::string_view::npos;
}

}  // namespace

bool IsDosName(std::string_view name) {
  if (name == "." || name == "..") return true;
  // The split is at the first dot, so in A.B.C the extension is B.C; its length passes, but a dot
  // is not a name character and the name is refused.
  const size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view extension = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || extension.size() > 3) return false;
  if (dot != std::string_view::npos && extension.empty()) return false;
  for (std::string_view part : {base, extension})
    for (char ch : part)
      if (!IsDosNameCharacter(static_cast<unsigned char>(ch))) return false;
  return true;
}

std::vector<std::string> NonDosNames(std::string_view dosPath) {
  std::vector<std::string> names;
  std::string_view rest = dosPath.substr(IsDosForm(dosPath) ? 2 : 0);
  while (!rest.empty()) {
    // find gives npos for the last part; min turns that into the remaining length, and the min
    // below keeps remove_prefix within the text.
    const size_t end = std::min(rest.find('\\'), rest.size());
    const std::string_view part = rest.substr(0, end);
    if (!part.empty() && !IsDosName(part)) names.emplace_back(part);
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  return names;
}

std::filesystem::path HostPathOfDos(std::string_view dosPath, const std::filesystem::path& base) {
  std::string rest(dosPath.substr(IsDosForm(dosPath) ? 2 : 0));
  for (char& ch : rest) {
    if (ch == '\\') ch = '/';
  }
  // Has to be noted before the split, which drops the leading separator.
  bool absolute = !rest.empty() && rest.front() == '/';
  // ResolveName takes relative "/"-separated parts; empty parts (doubled or
  // trailing separators) mean nothing to it or to DOS.
  std::string parts;
  size_t start = 0;
  while (start <= rest.size()) {
    size_t end = rest.find('/', start);
    if (end == std::string::npos) end = rest.size();
    if (end > start) {
      if (!parts.empty()) parts += '/';
      parts.append(rest, start, end - start);
    }
    start = end + 1;
  }
  std::filesystem::path from = absolute ? std::filesystem::path("/") : base;
  if (parts.empty()) return from;
  return ResolveName(from, parts);
}

}  // namespace velk
