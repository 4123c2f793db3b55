// The launcher's folder, the same on every system: the folder of its executable, else the
// current folder.

#include "platform/paths.h"

namespace vellomar::platform {

std::filesystem::path launcher_folder() {
  if (auto executable = current_executable_path()) {
    std::filesystem::path folder = executable->parent_path();
    if (!folder.empty()) return folder;
  }
  if (auto here = current_directory()) return *here;
  return ".";
}

}  // namespace vellomar::platform
