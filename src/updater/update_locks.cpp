/*
 * Wraps one non-waiting attempt on a lock file inside a folder into a single result: the held
 * lock, or an error text.
 */
#include "updater/update_locks.h"

#include <optional>
#include <utility>

#include "platform/utf8_path.h"

namespace vellomar {

Result<platform::UpdateLock> lock_folder_for_update(const std::filesystem::path& folder,
                                                    const char* lock_name) {
  Result<std::optional<platform::UpdateLock>> lock =
      platform::UpdateLock::try_take(folder / lock_name);
  // A failed attempt passes its own text on; an empty result means another holder has the lock.
  if (!lock) return fail(lock.error());
  if (!*lock)
    return fail("Another update of " + platform::path_display_text(folder) + " is running");
  return std::move(**lock);
}

}  // namespace vellomar
