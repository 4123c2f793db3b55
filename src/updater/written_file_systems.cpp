/*
 * Collects the distinct file systems behind written folders by their id, keeping the first folder
 * seen on each, and later flushes them in that order.
 */
#include "updater/written_file_systems.h"

#include <algorithm>

#include "platform/durable_storage.h"
#include "platform/file_status.h"
#include "platform/utf8_path.h"

namespace vellomar {

Result<void> WrittenFileSystems::add(const std::filesystem::path& folder) {
  // A repeat of the last folder skips the id lookup; the empty check makes the first call always
  // look it up.
  if (!file_systems_.empty() && folder == last_folder_) return {};
  Result<uint64_t> id = platform::file_system_id(folder);
  if (!id) return fail(platform::error_naming(id.error(), folder));
  last_folder_ = folder;
  bool known = std::any_of(file_systems_.begin(), file_systems_.end(),
                           [&](const FileSystem& noted) { return noted.id == *id; });
  if (!known) file_systems_.push_back({*id, folder});
  return {};
}

Result<void> WrittenFileSystems::flush() const {
  for (const FileSystem& file_system : file_systems_) {
    if (Result<void> flushed = platform::flush_file_system(file_system.folder); !flushed)
      return flushed;
  }
  return {};
}

}  // namespace vellomar
