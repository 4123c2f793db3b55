/*
 * Holds one optional test hook: watch_name_races installs or clears it under the mutex, and
 * note_name_about_to_be_used skips the lock while the flag is off, else calls the hook with the
 * lock held, so calls never overlap.
 */
#include "platform/name_race_seam.h"

#include <atomic>
#include <mutex>
#include <utility>

namespace vellomar::platform {
namespace {

std::mutex hook_lock;
std::function<void(const std::filesystem::path&)> current_hook;  // guarded by hook_lock
std::atomic<bool> hooked{false};  // spares the lock while nothing watches

}  // namespace

void watch_name_races(std::function<void(const std::filesystem::path&)> hook) {
  std::lock_guard<std::mutex> guard(hook_lock);
  hooked = static_cast<bool>(hook);
  current_hook = std::move(hook);
}

void note_name_about_to_be_used(const std::filesystem::path& path) {
  if (!hooked.load(std::memory_order_relaxed)) return;
  std::lock_guard<std::mutex> guard(hook_lock);
  if (current_hook) current_hook(path);
}

}  // namespace vellomar::platform
