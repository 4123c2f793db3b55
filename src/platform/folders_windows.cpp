#include "platform/folders.h"

#include <string>

#include <windows.h>

#include "platform/files.h"
#include "platform/handle_io_windows.h"
#include "platform/os_error.h"

namespace vellomar::platform {

Result<void> create_folders(const std::filesystem::path& path) {
  CreatedFolders created;
  return create_folders(path, created);
}

Result<void> create_folders(const std::filesystem::path& path, CreatedFolders& created) {
  created = {};
  if (path.empty() || platform::is_directory(path)) return {};
  // Each level from the top down, the root (a drive or a share) taken as it is.
  const std::wstring text = wide_path(path);
  const size_t root = wide_path(path.root_path()).size();
  for (size_t start = root; start < text.size();) {
    size_t end = text.find_first_of(L"/\\", start);
    if (end == std::wstring::npos) end = text.size();
    const size_t part_start = start;
    start = end + 1;
    if (end == part_start) continue;
    const std::wstring folder = text.substr(0, end);
    // Only missing levels are made: the system may refuse to make one that exists (a drive's
    // root, a protected folder) with another error than "already exists".
    if (created.count == 0 && platform::is_directory(folder)) continue;
    if (::CreateDirectoryW(folder.c_str(), nullptr)) {
      if (created.count++ == 0) {
        const size_t holder_end = part_start > root ? part_start - 1 : root;
        created.holder = holder_end > 0 ? std::filesystem::path(text.substr(0, holder_end))
                                        : std::filesystem::path(L".");
      }
      created.innermost = std::filesystem::path(folder);
      continue;
    }
    DWORD error = ::GetLastError();
    // There already, or made by another program meanwhile; a file of that name is an error.
    if (error == ERROR_ALREADY_EXISTS && platform::is_directory(folder)) continue;
    return fail(os_error_text(static_cast<int>(error)));
  }
  return {};
}

Result<void> remove_empty_folder(const std::filesystem::path& path) {
  if (!::RemoveDirectoryW(wide_path(path).c_str())) return fail(last_os_error_text());
  return {};
}

}  // namespace vellomar::platform
