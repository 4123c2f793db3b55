#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "base/result.h"

namespace vellomar::platform {

// The first `count` bytes of a file, or all of it when it is shorter. The error text is the
// system's.
Result<std::string> read_file_start(const std::filesystem::path& path, size_t count);

}  // namespace vellomar::platform
