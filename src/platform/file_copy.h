#pragma once

#include <filesystem>

#include "base/result.h"

namespace vellomar::platform {

// Copies a file's contents to `to`, replacing a file already there.
Result<void> copy_file_replacing(const std::filesystem::path& from,
                                 const std::filesystem::path& to);

}  // namespace vellomar::platform
