#pragma once

#include <filesystem>

#include "base/result.h"

namespace vellomar::platform {

// Gives the file `existing` a second name, `link` (a hard link), which must not exist yet.
// The error text is the system's: some file systems have no hard links, and Linux refuses one
// to another user's file that the caller may neither read nor write.
Result<void> create_hard_link(const std::filesystem::path& existing,
                              const std::filesystem::path& link);

}  // namespace vellomar::platform
