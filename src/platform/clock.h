#pragma once

#include <chrono>
#include <string>

namespace vellomar::platform {

// A moment as RFC 3339 text in UTC with the offset written "+00:00" (never "Z"). The
// fraction of the second appears only when it is not zero: 3 digits for whole milliseconds,
// 6 for whole microseconds, else 9.
std::string format_utc_rfc3339(std::chrono::system_clock::time_point moment);

// The system clock's current time in that form.
std::string current_utc_time_rfc3339();

}  // namespace vellomar::platform
