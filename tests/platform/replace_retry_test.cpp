/*
 * Checks pause_before_replacing_again. It takes a Windows error code, whether the target is
 * read-only, the count of refusals so far and the time already waited, and gives the next pause,
 * or none when the refusal should stand. The cases fix which errors are tried again, the doubling
 * schedule capped at 100 ms, and the half-second budget, which is measured by time waited and not
 * by the count.
 */
#include "platform/replace_retry.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <vector>

namespace vellomar::platform {
namespace {

using std::chrono::milliseconds;

TEST(PauseBeforeReplacingAgain, TriesPassingRefusalsAgainAndNeverAReadOnlyTarget) {
  // Errors other than the three passing refusals never earn a pause.
  constexpr uint32_t kFileNotFound = 2, kNotSameDevice = 17, kDiskFull = 112;
  struct Case {
    const char* name;
    uint32_t error;
    bool read_only;
    std::optional<milliseconds> pause;
  };
  const Case cases[] = {
      {"held without leave to delete", kWindowsAccessDenied, false, milliseconds{1}},
      {"sharing violation", kWindowsSharingViolation, false, milliseconds{1}},
      {"lock violation", kWindowsLockViolation, false, milliseconds{1}},
      {"read-only target", kWindowsAccessDenied, true, std::nullopt},
      {"read-only target, sharing violation", kWindowsSharingViolation, true, std::nullopt},
      {"read-only target, lock violation", kWindowsLockViolation, true, std::nullopt},
      {"source gone", kFileNotFound, false, std::nullopt},
      {"another drive", kNotSameDevice, false, std::nullopt},
      {"disk full", kDiskFull, false, std::nullopt},
  };
  for (const Case& c : cases) {
    // With one refusal and nothing waited, a retried error pauses 1 ms.
    EXPECT_EQ(pause_before_replacing_again(c.error, c.read_only, 1, milliseconds{0}), c.pause)
        << c.name;
  }
}

// Each pause as long as asked: the schedule the README gives, then the refusal stands.
TEST(PauseBeforeReplacingAgain, DoublesUpTo100MsAndStopsWithinHalfASecond) {
  std::vector<milliseconds> pauses;
  milliseconds waited{0};
  for (int refusals = 1; refusals < 100; ++refusals) {
    std::optional<milliseconds> pause =
        pause_before_replacing_again(kWindowsSharingViolation, false, refusals, waited);
    if (!pause) break;
    pauses.push_back(*pause);
    // Adding up the returned pauses acts like a timer that sleeps exactly as long as asked.
    waited += *pause;
  }
  const std::vector<milliseconds> expected = {
      milliseconds{1},  milliseconds{2},  milliseconds{4},   milliseconds{8},   milliseconds{16},
      milliseconds{32}, milliseconds{64}, milliseconds{100}, milliseconds{100}, milliseconds{100}};
  EXPECT_EQ(pauses, expected);
  // 1 + 2 + 4 + ... + 64 = 127, and three pauses of 100 ms bring it to 427. A fourth would reach
  // 527, past 500, so the eleventh refusal gets none.
  EXPECT_EQ(waited, milliseconds{427});
}

// Pauses that last longer than asked (a coarse system timer) use the time up sooner: the
// clock decides, never the count alone.
TEST(PauseBeforeReplacingAgain, StopsWhenThePauseWouldPassHalfASecond) {
  struct Case {
    int refusals;
    milliseconds waited;
    std::optional<milliseconds> pause;
  };
  // A pause is given only while the time waited plus that pause stays within 500 ms: 496 + 4 = 500
  // passes, 497 + 4 = 501 does not. At 1000 refusals the doubling is still capped at 100.
  const Case cases[] = {
      {3, milliseconds{496}, milliseconds{4}},
      {3, milliseconds{497}, std::nullopt},
      {8, milliseconds{400}, milliseconds{100}},
      {8, milliseconds{401}, std::nullopt},
      {1, milliseconds{600}, std::nullopt},
      {1000, milliseconds{0}, milliseconds{100}},  // no overflow, however many refusals
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pause_before_replacing_again(kWindowsAccessDenied, false, c.refusals, c.waited),
              c.pause)
        << c.refusals << " refusals after " << c.waited.count() << " ms";
  }
}

}  // namespace
}  // namespace vellomar::platform
