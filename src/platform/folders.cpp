#include "platform/folders.h"

#include <system_error>

#include "platform/os_error.h"

namespace vellomar::platform {

Result<void> create_folders(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::create_directories(path, error);
  if (error) return fail(os_error_text(error));
  return {};
}

}  // namespace vellomar::platform
