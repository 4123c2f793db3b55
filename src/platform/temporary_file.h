#pragma once

// Temporary files beside a target, shared inside the platform layer by the whole-file writes.

#include <filesystem>

#include "base/result.h"

namespace vellomar::platform {

struct TemporaryFile {
  int descriptor = -1;  // open for writing
  std::filesystem::path name;
};

// A new, empty file in the target's folder under an unused hidden name, created with mode
// 0666 less the process's file-creation mask. The error text is the system's.
Result<TemporaryFile> create_file_beside(const std::filesystem::path& target);

}  // namespace vellomar::platform
