#include "ui/worker_threads.h"

#include <atomic>
#include <system_error>
#include <thread>
#include <utility>

namespace vellomar {
namespace {

// Never destroyed, so a worker may still count itself out while the process ends.
std::atomic<size_t>& running_count() {
  static auto* count = new std::atomic<size_t>(0);
  return *count;
}

}  // namespace

Result<void> start_worker_thread(std::function<void()> body) {
  running_count().fetch_add(1);
  try {
    std::thread([body = std::move(body)]() mutable {
      try {
        body();
      } catch (...) {
        // The window sees a channel whose sender is gone and ends the job itself.
      }
      body = nullptr;  // the job and its sender go before the thread counts itself out
      running_count().fetch_sub(1);
    }).detach();
  } catch (const std::system_error& error) {
    running_count().fetch_sub(1);
    return fail(error.what());
  }
  return {};
}

size_t running_worker_threads() {
  return running_count().load();
}

}  // namespace vellomar
