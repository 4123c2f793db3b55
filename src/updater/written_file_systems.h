#pragma once

// The file systems an installation changed, so that each is flushed once before the record
// vouches for the files. A folder of the game folder can be a link or a mount onto another
// file system, which flushing the game folder's own would leave behind.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "base/result.h"

namespace vellomar {

class WrittenFileSystems {
 public:
  // Notes the file system that holds `folder`, which received a rename or a new folder. A
  // failure names the folder after the system's text.
  Result<void> add(const std::filesystem::path& folder);

  // Flushes each noted file system once, through the first folder noted on it.
  Result<void> flush() const;

 private:
  struct FileSystem {
    uint64_t id = 0;
    std::filesystem::path folder;
  };
  std::vector<FileSystem> file_systems_;
  // Most entries go where the one before went: that folder is looked up once.
  std::filesystem::path last_folder_;
};

}  // namespace vellomar
