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
  return "C:" + text;
}

std::filesystem::path HostPathOfDos(std::string_view dosPath, const std::filesystem::path& base) {
  std::string rest(dosPath.substr(IsDosForm(dosPath) ? 2 : 0));
  for (char& ch : rest) {
    if (ch == '\\') ch = '/';
  }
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
