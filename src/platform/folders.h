#pragma once

#include <cstddef>
#include <filesystem>

#include "base/result.h"

namespace vellomar::platform {

// The folders one call of create_folders made: `count` levels, `innermost` and the ones
// holding it, one above the other, the outermost made in `holder`. However many they are, this
// holds two paths.
struct CreatedFolders {
  std::filesystem::path innermost;
  size_t count = 0;
  std::filesystem::path holder;
};

// Creates the folder and every missing ancestor; an existing folder is fine. The error text
// is the system's. Any number of missing levels is made, as long as the path itself is one
// the system takes, and the work follows the path's length, not its depth squared.
Result<void> create_folders(const std::filesystem::path& path);

// The same, noting in `created` the folders it made, also when it fails half-way, so that
// the caller can take them back.
Result<void> create_folders(const std::filesystem::path& path, CreatedFolders& created);

// Deletes a folder if it is empty.
Result<void> remove_empty_folder(const std::filesystem::path& path);

// Deletes the folders a call of create_folders made, innermost first, each only if it is
// empty; stops at the first that stays.
void remove_created_folders(const CreatedFolders& created);

}  // namespace vellomar::platform
