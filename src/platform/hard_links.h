#pragma once

#include <filesystem>

#include "base/result.h"

namespace vellomar::platform {

// Gives the file `existing` a second name (a hard link) beside `target`, a fresh one of the
// form temporary_names.h gives `target`, and returns it, for the caller to rename over
// `target` or to remove. The error text is the system's: some file systems have no hard links,
// and Linux refuses one to another user's file that the caller may not read and write.
Result<std::filesystem::path> link_beside(const std::filesystem::path& existing,
                                          const std::filesystem::path& target);

}  // namespace vellomar::platform
