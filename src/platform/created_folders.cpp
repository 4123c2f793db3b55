/*
 * Undoes folder creation innermost first, walking up through the parents, and stops at the first
 * folder that is not removed.
 */
#include "platform/folders.h"

namespace vellomar::platform {

void remove_created_folders(const CreatedFolders& created) {
  std::filesystem::path folder = created.innermost;
  for (size_t level = 0; level < created.count; ++level) {
    if (!remove_empty_folder(folder)) return;
    folder = folder.parent_path();
  }
}

}  // namespace vellomar::platform
