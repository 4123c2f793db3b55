#pragma once

#include <filesystem>

#include "base/result.h"

namespace vellomar::platform {

// Copies a file to `to` as one step: the bytes go to a temporary file in the target's folder,
// which takes the source's permission bits, is flushed to disk and is renamed over the target
// only once the whole copy is there. A copy that fails or is cut short therefore never leaves
// a truncated file where a good one was, and leaves no temporary file behind. A read-only
// target is refused, as on Windows, and keeps its contents. Error texts are the system's.
Result<void> copy_file_atomic(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace vellomar::platform
