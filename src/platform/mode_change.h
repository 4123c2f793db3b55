#pragma once

// Changing a file's permission bits without following a symbolic link, shared inside the
// platform layer (POSIX side only).

#include <sys/stat.h>

#include <filesystem>

#include "base/result.h"

namespace vellomar::platform {

// Gives the file at `path` itself the mode `mode`. A symbolic link is refused with a clear
// text rather than followed, so that no file the link leads to changes, and so is a name that
// became another file between the look at it and the change. The change goes through /proc:
// where it is not mounted, it is refused with a text that says so.
Result<void> change_mode_of_file_itself(const std::filesystem::path& path, mode_t mode);

}  // namespace vellomar::platform
