#pragma once

#include <filesystem>

#include "base/result.h"
#include "platform/update_lock.h"

namespace vellomar {

// The files whose locks let one update at a time change a folder: a launcher update locks the
// first in the launcher's folder, a runtime update the second in the game folder. Two names,
// since the game folder is the launcher's own by default and a restarted launcher updates the
// runtime while the old one may still hold its lock. Never deleted (see platform::UpdateLock).
inline constexpr const char* kLauncherUpdateLockName = ".vellomar-launcher-update.lock";
inline constexpr const char* kRuntimeUpdateLockName = ".vellomar-runtime-update.lock";

// Locks `folder` / `lock_name` for this update, without waiting. Errors: "Another update of
// {folder} is running" when another update holds the lock, and the lock's own texts ("Cannot
// create {path}: {error}") when it cannot be had.
Result<platform::UpdateLock> lock_folder_for_update(const std::filesystem::path& folder,
                                                    const char* lock_name);

}  // namespace vellomar
