/*
 * Checks the RFC 3339 text made from a UTC instant and the reading of the current time. The table
 * pins the fraction rule: none for a whole second, otherwise 3, 6 or 9 digits, the fewest of those
 * that hold the nanoseconds exactly, always with a +00:00 offset. The second test places
 * current_utc_time between two system-clock readings floored to whole seconds, then checks the
 * shape of the current text with a pattern.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>

namespace vellomar::platform {
namespace {

TEST(FormatRfc3339, WritesTheFewestFractionDigitsAndANumericOffset) {
  struct Case {
    UtcInstant instant;
    const char* text;
  };
  // Groups of three are never cut shorter. For example, 120,000,000 ns gives ".120", not ".12",
  // and 123,456,700 ns needs all nine digits.
  const Case cases[] = {
      {{0, 0}, "1970-01-01T00:00:00+00:00"},
      // A whole second has no fraction at all.
      {{1748781296, 0}, "2025-06-01T12:34:56+00:00"},
      {{1748781296, 123'000'000}, "2025-06-01T12:34:56.123+00:00"},
      {{1748781296, 120'000'000}, "2025-06-01T12:34:56.120+00:00"},
      {{1748781296, 123'456'000}, "2025-06-01T12:34:56.123456+00:00"},
      {{1748781296, 123'456'700}, "2025-06-01T12:34:56.123456700+00:00"},
      {{1748781296, 1'000'000}, "2025-06-01T12:34:56.001+00:00"},
      {{1748781296, 1'000}, "2025-06-01T12:34:56.000001+00:00"},
      {{1748781296, 100}, "2025-06-01T12:34:56.000000100+00:00"},
      {{1709251199, 999'999'900}, "2024-02-29T23:59:59.999999900+00:00"},
      {{946598400, 500'000'000}, "1999-12-31T00:00:00.500+00:00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format_rfc3339(c.instant), c.text);
  }
}

TEST(CurrentUtcTime, IsTheSystemClockInStepsOf100Nanoseconds) {
  // The precise clock on both sides: time() reads a coarse clock on Linux, which can still
  // name the previous second a few milliseconds into the next.
  auto seconds_now = [] {
    return static_cast<int64_t>(std::chrono::floor<std::chrono::seconds>(
                                    std::chrono::system_clock::now().time_since_epoch())
                                    .count());
  };
  int64_t before = seconds_now();
  UtcInstant now = current_utc_time();
  int64_t after = seconds_now();
  // Flooring both bounds means a reading taken late in second `before` still passes.
  EXPECT_GE(now.seconds, before);
  EXPECT_LE(now.seconds, after);
  EXPECT_EQ(now.nanoseconds % 100, 0u);
  EXPECT_LT(now.nanoseconds, 1'000'000'000u);

  // The fraction group may be absent or have exactly 3, 6 or 9 digits, matching the table above.
  std::regex form(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3}|\.\d{6}|\.\d{9})?\+00:00)");
  EXPECT_TRUE(std::regex_match(current_rfc3339_time(), form)) << current_rfc3339_time();
}

}  // namespace
}  // namespace vellomar::platform
