#pragma once
#include <string>

namespace velk {

// Today's local date as "MM-DD-YYYY".
std::string TodayFromClock();

// The local date and time as "YYYYMMDD-HHMMSS", which sorts as it runs.
std::string RunStampFromClock();

}  // namespace velk
