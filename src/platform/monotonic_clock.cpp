/*
 * Reads the steady clock that MonotonicInstant is defined on.
 */
#include "platform/monotonic_clock.h"

namespace vellomar::platform {

MonotonicInstant monotonic_now() {
  return std::chrono::steady_clock::now();
}

}  // namespace vellomar::platform
