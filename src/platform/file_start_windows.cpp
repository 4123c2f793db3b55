/*
 * Reads up to a given count of bytes from the start of a file on Windows, through a handle that
 * others may keep open for reading or writing.
 */
#include "platform/file_start.h"

#include <windows.h>

#include <algorithm>

#include "platform/handle_io_windows.h"
#include "platform/os_error.h"

namespace vellomar::platform {

Result<std::string> read_file_start(const std::filesystem::path& path, size_t count) {
  HANDLE handle =
      ::CreateFileW(wide_path(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return fail(last_os_error_text());
  std::string start(count, '\0');
  size_t filled = 0;
  while (filled < count) {
    // Each ReadFile asks for at most 1 MiB, since its length is a 32-bit DWORD while count is a
    // size_t.
    DWORD wanted = static_cast<DWORD>(std::min<size_t>(count - filled, 1 << 20));
    DWORD read = 0;
    if (!::ReadFile(handle, start.data() + filled, wanted, &read, nullptr)) {
      std::string error = last_os_error_text();
      ::CloseHandle(handle);
      return fail(error);
    }
    if (read == 0) break;
    filled += read;
  }
  ::CloseHandle(handle);
  start.resize(filled);
  return start;
}

}  // namespace vellomar::platform
