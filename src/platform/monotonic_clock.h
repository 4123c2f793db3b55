#pragma once

#include <chrono>

namespace vellomar::platform {

// An instant of the system's monotonic clock: it never jumps when the wall clock is set, so
// intervals measured with it (the held-direction repeat of the window) stay true.
using MonotonicInstant = std::chrono::steady_clock::time_point;

MonotonicInstant monotonic_now();

}  // namespace vellomar::platform
