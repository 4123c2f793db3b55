#include "platform/replace_retry.h"

#include <algorithm>

namespace vellomar::platform {

std::optional<std::chrono::milliseconds> pause_before_replacing_again(
    uint32_t error, bool target_read_only, int refusals, std::chrono::milliseconds waited) {
  if (target_read_only) return std::nullopt;
  if (error != kWindowsAccessDenied && error != kWindowsSharingViolation &&
      error != kWindowsLockViolation)
    return std::nullopt;
  constexpr std::chrono::milliseconds kLongestPause{100};
  // 2^7 ms is past the longest pause already; the shift stays small for any count.
  std::chrono::milliseconds pause = std::min(
      std::chrono::milliseconds{int64_t{1} << std::clamp(refusals - 1, 0, 7)}, kLongestPause);
  if (waited + pause > kReplaceRetryBudget) return std::nullopt;
  return pause;
}

}  // namespace vellomar::platform
