#pragma once
// The clock at the platform's edge: today's date and the backup runs' stamps.
#include <string>

namespace velk {

// Today's local date as "MM-DD-YYYY".
std::string TodayFromClock();

// The local date and time as "YYYYMMDD-HHMMSS", which sorts as it runs.
std::string RunStampFromClock();

}  // namespace velk
