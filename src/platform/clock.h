#pragma once

#include <cstdint>
#include <string>

namespace vellomar::platform {

// A moment in UTC: whole seconds since 1970-01-01T00:00:00Z and the part of a second.
struct UtcInstant {
  int64_t seconds = 0;
  uint32_t nanoseconds = 0;  // 0 to 999,999,999
};

// The system clock's current time, in steps of 100 ns so that every build writes the same
// form whatever its clock resolution.
UtcInstant current_utc_time();

// RFC 3339 with the numeric offset +00:00: 2025-06-01T12:34:56.123456700+00:00. The fraction
// is left out when it is zero and otherwise has 3, 6 or 9 digits, the fewest that hold it.
std::string format_rfc3339(UtcInstant instant);

// format_rfc3339 of the current time.
std::string current_rfc3339_time();

}  // namespace vellomar::platform
