#pragma once
#include <string>

namespace velk {

// Today's local date as "MM-DD-YYYY".
std::string TodayFromClock();

}  // namespace velk
