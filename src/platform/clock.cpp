/*
 * Reads the system clock and formats UTC instants as RFC 3339 text. current_utc_time cuts the
 * clock to 100 ns steps and splits it into whole seconds and nanoseconds. format_rfc3339 turns
 * those back into a calendar date and time with the shortest exact fraction.
 */
#include "platform/clock.h"

#include <chrono>
#include <cstdio>

namespace vellomar::platform {

UtcInstant current_utc_time() {
  auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  auto ticks =
      std::chrono::duration_cast<std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>>(
          since_epoch);
  // floor, rather than truncation toward zero, keeps the remainder non-negative for times before
  // 1970, so nanoseconds stays within 0 to 999,999,999.
  auto seconds = std::chrono::floor<std::chrono::seconds>(ticks);
  auto remainder = ticks - seconds;
  // Each tick is 100 ns, so a remainder of 1,234,567 ticks gives 123,456,700 nanoseconds.
  return UtcInstant{seconds.count(), static_cast<uint32_t>(remainder.count() * 100)};
}

std::string format_rfc3339(UtcInstant instant) {
  using namespace std::chrono;
  sys_seconds moment{seconds{instant.seconds}};
  sys_days day = floor<days>(moment);
  year_month_day date{day};
  hh_mm_ss<seconds> time{moment - day};

  char text[64];
  int length = std::snprintf(
      text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d", static_cast<int>(date.year()),
      static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
      static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
      static_cast<int>(time.seconds().count()));
  std::string result(text, static_cast<size_t>(length));
  uint32_t fraction = instant.nanoseconds;
  if (fraction != 0) {
    // For example, 120,000,000 gives ".120", 123,456,000 gives ".123456", and 123,456,700 keeps
    // all nine digits.
    if (fraction % 1'000'000 == 0) {
      std::snprintf(text, sizeof text, ".%03u", fraction / 1'000'000);
    } else if (fraction % 1'000 == 0) {
      std::snprintf(text, sizeof text, ".%06u", fraction / 1'000);
    } else {
      std::snprintf(text, sizeof text, ".%09u", fraction);
    }
    result += text;
  }
  return result + "+00:00";
}

std::string current_rfc3339_time() {
  return format_rfc3339(current_utc_time());
}

}  // namespace vellomar::platform
