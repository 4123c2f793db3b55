#pragma once

#include <filesystem>

#include "base/result.h"

namespace vellomar {

// Starts `exe_path` with this process's own arguments (the program name left out), inheriting
// the working folder, the environment and the standard streams, and does not wait for it.
// Writes nothing itself: when the launcher cannot be started, the system's reason comes back
// for the caller to say, since the player would otherwise be left with no launcher and no game.
Result<void> restart_launcher(const std::filesystem::path& exe_path);

}  // namespace vellomar
