#pragma once

#include <filesystem>

#include "base/result.h"

namespace vellomar::platform {

// Creates the folder and every missing ancestor; an existing folder is fine. The error text
// is the system's.
Result<void> create_folders(const std::filesystem::path& path);

}  // namespace vellomar::platform
