#include "platform/folders.h"

#include <algorithm>
#include <system_error>

#include <unistd.h>

#include "platform/os_error.h"

namespace vellomar::platform {

Result<void> create_folders(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::create_directories(path, error);
  if (error) return fail(os_error_text(error));
  return {};
}

Result<void> create_folders(const std::filesystem::path& path,
                            std::vector<std::filesystem::path>& created) {
  // The missing ones, innermost first; the library then creates them as it always does, so
  // that the error texts stay the same as above.
  std::vector<std::filesystem::path> missing;
  std::error_code error;
  for (std::filesystem::path folder = path; !folder.empty() && folder != folder.parent_path();
       folder = folder.parent_path()) {
    if (std::filesystem::symlink_status(folder, error).type() !=
        std::filesystem::file_type::not_found) {
      break;
    }
    missing.push_back(folder);
  }
  std::filesystem::create_directories(path, error);
  std::reverse(missing.begin(), missing.end());
  for (const std::filesystem::path& folder : missing) {
    std::error_code ignored;
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(folder, ignored))) break;
    created.push_back(folder);
  }
  if (error) return fail(os_error_text(error));
  return {};
}

Result<void> remove_empty_folder(const std::filesystem::path& path) {
  if (::rmdir(path.c_str()) != 0) return fail(last_os_error_text());
  return {};
}

}  // namespace vellomar::platform
