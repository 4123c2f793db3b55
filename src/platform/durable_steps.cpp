#include <atomic>
#include <mutex>
#include <utility>

#include "platform/durable_storage.h"

namespace vellomar::platform {
namespace {

// Recursive, as a watcher may itself write files (a test playing a second writer does).
std::recursive_mutex watcher_lock;
std::function<void(const DurableStepNote&)> current_watcher;  // guarded by watcher_lock
std::atomic<bool> watched{false};  // spares the lock while nothing watches

}  // namespace

void watch_durable_steps(std::function<void(const DurableStepNote&)> watcher) {
  std::lock_guard<std::recursive_mutex> guard(watcher_lock);
  watched = static_cast<bool>(watcher);
  current_watcher = std::move(watcher);
}

void note_durable_step(DurableStep step, const std::filesystem::path& path,
                       const std::filesystem::path& renamed_to) {
  if (!watched.load(std::memory_order_relaxed)) return;
  std::lock_guard<std::recursive_mutex> guard(watcher_lock);
  if (current_watcher) current_watcher(DurableStepNote{step, path, renamed_to});
}

}  // namespace vellomar::platform
