#include "platform/file_permissions.h"

#include <windows.h>

#include "platform/handle_io_windows.h"
#include "platform/os_error.h"

namespace vellomar::platform {

// Windows files carry no execute bit: both files only have to be there.
Result<void> copy_permission_bits(const std::filesystem::path& reference,
                                  const std::filesystem::path& target) {
  for (const std::filesystem::path* path : {&reference, &target}) {
    if (::GetFileAttributesW(wide_path(*path).c_str()) == INVALID_FILE_ATTRIBUTES)
      return fail(last_os_error_text());
  }
  return {};
}

}  // namespace vellomar::platform
