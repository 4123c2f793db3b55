#pragma once

#include <filesystem>
#include <vector>

#include "base/result.h"

namespace vellomar::platform {

// Creates the folder and every missing ancestor; an existing folder is fine. The error text
// is the system's.
Result<void> create_folders(const std::filesystem::path& path);

// The same, adding every folder it created to `created`, outermost first, also when it fails
// half-way, so that the caller can take them back.
Result<void> create_folders(const std::filesystem::path& path,
                            std::vector<std::filesystem::path>& created);

// Deletes a folder if it is empty.
Result<void> remove_empty_folder(const std::filesystem::path& path);

}  // namespace vellomar::platform
