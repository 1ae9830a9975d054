#pragma once
// Who runs the editor and when, as the change log records them. The sysop
// often runs the editor as root through sudo: the caller's name then comes
// from SUDO_USER, which only counts when the process really runs as root.
// Anyone can set SUDO_USER for a program of their own, and a log that
// trusted it there would blame whoever they liked.
#include <sys/types.h>

#include <functional>
#include <string>

#include "program/program.h"

namespace velk {

// The user of real id `realUid`: `nameOf` gives the login name (empty when
// the id has none, and then the number stands in). `sudoUser` (SUDO_USER,
// or null) is taken only when both ids are 0.
RunUser UserOf(uid_t realUid, uid_t effectiveUid, const char* sudoUser,
               const std::function<std::string(uid_t)>& nameOf);

// The user running this process.
RunUser CurrentUser();

// The local time now as ISO 8601 with its offset from UTC:
// "2026-12-25T08:01:02+01:00".
std::string LocalIsoTime();

}  // namespace velk
