#pragma once

#include <filesystem>

#include "platform/result.h"

namespace vellomar::platform {

// Creates the folder and every missing folder above it. An existing folder is success.
Result<void> create_folders(const std::filesystem::path& path);

}  // namespace vellomar::platform
