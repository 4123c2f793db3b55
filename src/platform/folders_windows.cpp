#include "platform/folders.h"

#include <windows.h>

#include "platform/files.h"
#include "platform/handle_io_windows.h"
#include "platform/os_error.h"

namespace vellomar::platform {

Result<void> create_folders(const std::filesystem::path& path) {
  if (path.empty() || platform::is_directory(path)) return {};
  std::filesystem::path parent = path.parent_path();
  if (!parent.empty() && parent != path) {
    if (Result<void> made = create_folders(parent); !made) return made;
  }
  if (::CreateDirectoryW(wide_path(path).c_str(), nullptr)) return {};
  DWORD error = ::GetLastError();
  // Another program may have made it meanwhile; a file of that name is still an error.
  if (error == ERROR_ALREADY_EXISTS && platform::is_directory(path)) return {};
  return fail(os_error_text(static_cast<int>(error)));
}

}  // namespace vellomar::platform
