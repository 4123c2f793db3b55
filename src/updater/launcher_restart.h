#pragma once

#include <filesystem>

#include "base/result.h"

namespace vellomar {

// Starts `exe_path` with this process's own arguments (the program name left out), inheriting
// the working folder, the environment and the standard streams, and does not wait for it.
// An error with the system's text when it could not be started.
Result<void> restart_launcher(const std::filesystem::path& exe_path);

}  // namespace vellomar
