#include "platform/folders.h"

#include <windows.h>

#include "platform/files.h"
#include "platform/handle_io_windows.h"
#include "platform/os_error.h"

namespace vellomar::platform {

Result<void> create_folders(const std::filesystem::path& path) {
  std::vector<std::filesystem::path> created;
  return create_folders(path, created);
}

Result<void> create_folders(const std::filesystem::path& path,
                            std::vector<std::filesystem::path>& created) {
  if (path.empty() || platform::is_directory(path)) return {};
  std::filesystem::path parent = path.parent_path();
  if (!parent.empty() && parent != path) {
    if (Result<void> made = create_folders(parent, created); !made) return made;
  }
  if (::CreateDirectoryW(wide_path(path).c_str(), nullptr)) {
    created.push_back(path);
    return {};
  }
  DWORD error = ::GetLastError();
  // Another program may have made it meanwhile; a file of that name is still an error.
  if (error == ERROR_ALREADY_EXISTS && platform::is_directory(path)) return {};
  return fail(os_error_text(static_cast<int>(error)));
}

Result<void> remove_empty_folder(const std::filesystem::path& path) {
  if (!::RemoveDirectoryW(wide_path(path).c_str())) return fail(last_os_error_text());
  return {};
}

}  // namespace vellomar::platform
