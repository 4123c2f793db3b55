#pragma once

#include <filesystem>

namespace vellomar {

// Starts `exe_path` with this process's own arguments (the program name left out), inheriting
// the working folder, the environment and the standard streams, and does not wait for it.
// Nothing is reported: if the launcher cannot be started, the caller goes on as after a start.
void restart_launcher(const std::filesystem::path& exe_path);

}  // namespace vellomar
