#include "platform/file_copy.h"

#include <windows.h>

#include "platform/handle_io_windows.h"
#include "platform/os_error.h"

namespace vellomar::platform {

Result<void> copy_file_atomic(const std::filesystem::path& from, const std::filesystem::path& to) {
  DWORD existing = ::GetFileAttributesW(wide_path(to).c_str());
  if (existing != INVALID_FILE_ATTRIBUTES &&
      (existing & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
    return fail(os_error_text(ERROR_ACCESS_DENIED));
  }

  HANDLE source = ::CreateFileW(wide_path(from).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (source == INVALID_HANDLE_VALUE) return fail(last_os_error_text());
  Result<TemporaryHandle> created = create_temporary_beside(to);
  if (!created) {
    ::CloseHandle(source);
    return fail(created.error());
  }
  HANDLE temporary = created->handle;
  std::wstring temporary_name = wide_path(created->name);

  auto abandon = [&](std::string error) -> Result<void> {
    ::CloseHandle(source);
    if (temporary != INVALID_HANDLE_VALUE) ::CloseHandle(temporary);
    ::DeleteFileW(temporary_name.c_str());
    return fail(std::move(error));
  };
  char buffer[65536];
  while (true) {
    DWORD count = 0;
    if (!::ReadFile(source, buffer, sizeof buffer, &count, nullptr))
      return abandon(last_os_error_text());
    if (count == 0) break;
    if (Result<void> written = write_to_handle(temporary, {buffer, count}); !written)
      return abandon(written.error());
  }
  if (!::FlushFileBuffers(temporary)) return abandon(last_os_error_text());
  if (!::CloseHandle(std::exchange(temporary, INVALID_HANDLE_VALUE)))
    return abandon(last_os_error_text());
  if (!::MoveFileExW(temporary_name.c_str(), wide_path(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return abandon(last_os_error_text());
  }
  ::CloseHandle(source);
  return {};
}

}  // namespace vellomar::platform
