/*
 * Works out who runs the editor and the local time, both as text for the log's records.
 * CurrentUser hands the process's ids, SUDO_USER and LoginName to UserOf, which decides from its
 * arguments alone.
 */
#include "changelog/run_user.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <vector>

namespace velk {

namespace {

std::string LoginName(uid_t uid) {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  // A uid without an entry is a return of 0 with `found` null, so both are tested; UserOf then
  // uses the number as the name.
  if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return {};
  return found->pw_name;
}

}  // namespace

RunUser UserOf(uid_t realUid, uid_t effectiveUid, const char* sudoUser,
               const std::function<std::string(uid_t)>& nameOf) {
  RunUser user;
  user.uid = static_cast<long>(realUid);
  user.name = nameOf(realUid);
  if (user.name.empty()) user.name = std::to_string(realUid);
  // Anyone can set SUDO_USER in their own environment, so it counts only when both ids are root.
  if (realUid == 0 && effectiveUid == 0 && sudoUser != nullptr) user.sudoCaller = sudoUser;
  return user;
}

RunUser CurrentUser() { return UserOf(getuid(), geteuid(), std::getenv("SUDO_USER"), LoginName); }

std::string LocalIsoTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  const size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local);
  std::string iso(text, length);
  // strftime gives "+0100"; the extended form of ISO 8601 wants "+01:00".
  if (iso.size() >= 5) iso.insert(iso.size() - 2, ":");
  return iso;
}

}  // namespace velk
