#include <vector>

#include "platform/durable_storage.h"
#include "platform/folders.h"

namespace vellomar::platform {

Result<void> create_folders_durably(const std::filesystem::path& path) {
  CreatedFolders created;
  Result<void> made = create_folders(path, created);
  // Outermost first: a folder's entry is durable only once the folder holding it is.
  std::vector<std::filesystem::path> made_folders;
  std::filesystem::path folder = created.innermost;
  for (size_t level = 0; level < created.count; ++level, folder = folder.parent_path())
    made_folders.push_back(folder);
  for (auto made_folder = made_folders.rbegin(); made_folder != made_folders.rend();
       ++made_folder) {
    if (Result<void> flushed = flush_folder(made_folder->parent_path()); !flushed) return flushed;
  }
  return made;
}

}  // namespace vellomar::platform
