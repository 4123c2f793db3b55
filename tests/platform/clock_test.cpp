#include "platform/clock.h"

#include <gtest/gtest.h>

namespace vellomar::platform {
namespace {

TEST(FormatUtcRfc3339, WritesTheShortestExactFractionAndTheNumericOffset) {
  using namespace std::chrono;
  struct Case {
    sys_days day;
    nanoseconds time_of_day;
    const char* expected;
  };
  const Case cases[] = {
      {sys_days(1970y / 1 / 1), 0ns, "1970-01-01T00:00:00+00:00"},
      {sys_days(2025y / 6 / 1), 12h + 34min + 56s + 123456700ns,
       "2025-06-01T12:34:56.123456700+00:00"},
      {sys_days(2025y / 6 / 1), 12h + 34min + 56s + 500ms, "2025-06-01T12:34:56.500+00:00"},
      {sys_days(2025y / 6 / 1), 12h + 34min + 56s + 1us, "2025-06-01T12:34:56.000001+00:00"},
      {sys_days(2025y / 6 / 1), 12h + 34min + 56s + 100ns, "2025-06-01T12:34:56.000000100+00:00"},
      {sys_days(2000y / 2 / 29), 23h + 59min + 59s, "2000-02-29T23:59:59+00:00"},
      {sys_days(2100y / 3 / 1), 0ns, "2100-03-01T00:00:00+00:00"},
  };
  for (const Case& c : cases) {
    system_clock::time_point moment(
        duration_cast<system_clock::duration>(c.day.time_since_epoch() + c.time_of_day));
    EXPECT_EQ(format_utc_rfc3339(moment), c.expected);
  }
}

TEST(CurrentUtcTimeRfc3339, ReadsTheSystemClock) {
  // Texts of this form with the same offset sort in time order.
  std::string before = format_utc_rfc3339(std::chrono::system_clock::now());
  std::string now = current_utc_time_rfc3339();
  std::string after = format_utc_rfc3339(std::chrono::system_clock::now());
  EXPECT_LE(before, now);
  EXPECT_LE(now, after);
}

}  // namespace
}  // namespace vellomar::platform
