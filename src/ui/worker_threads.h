#pragma once

#include <cstddef>
#include <functional>

#include "base/result.h"

namespace vellomar {

// Runs `body` on a new detached thread. An exception escaping the body ends the thread quietly
// instead of the process; what the body owned is released as usual. Fails with the system's
// text when no thread can be started.
Result<void> start_worker_thread(std::function<void()> body);

// How many worker threads have started and not yet ended. Start-up uses it to end the process
// without running static destructors under a worker that still runs.
size_t running_worker_threads();

}  // namespace vellomar
