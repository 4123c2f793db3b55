#include <vector>

#include "platform/durable_storage.h"
#include "platform/folders.h"

namespace vellomar::platform {

Result<void> create_folders_durably(const std::filesystem::path& path) {
  std::vector<std::filesystem::path> created;
  Result<void> made = create_folders(path, created);
  // Outermost first: a folder's entry is durable only once the folder holding it is.
  for (const std::filesystem::path& folder : created) {
    if (Result<void> flushed = flush_folder(folder.parent_path()); !flushed) return flushed;
  }
  return made;
}

}  // namespace vellomar::platform
