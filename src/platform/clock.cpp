#include "platform/clock.h"

#include <cstdio>

namespace vellomar::platform {

std::string format_utc_rfc3339(std::chrono::system_clock::time_point moment) {
  using namespace std::chrono;
  sys_days day = floor<days>(moment);
  year_month_day date(day);
  hh_mm_ss<nanoseconds> time(duration_cast<nanoseconds>(moment - day));

  char text[64];
  int length = std::snprintf(
      text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d", static_cast<int>(date.year()),
      static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
      static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
      static_cast<int>(time.seconds().count()));
  std::string result(text, static_cast<size_t>(length));

  long long nanos = time.subseconds().count();
  if (nanos != 0) {
    if (nanos % 1000000 == 0) {
      std::snprintf(text, sizeof text, ".%03lld", nanos / 1000000);
    } else if (nanos % 1000 == 0) {
      std::snprintf(text, sizeof text, ".%06lld", nanos / 1000);
    } else {
      std::snprintf(text, sizeof text, ".%09lld", nanos);
    }
    result += text;
  }
  return result + "+00:00";
}

std::string current_utc_time_rfc3339() {
  return format_utc_rfc3339(std::chrono::system_clock::now());
}

}  // namespace vellomar::platform
