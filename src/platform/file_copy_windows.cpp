/*
 * Copies a file on Windows. Once the target is found replaceable, the source is opened for
 * sequential reading, shared with other readers only. A callback then streams it in 64 KiB reads
 * into the temporary handle that replace_through_temporary supplies.
 */
#include "platform/file_copy.h"

#include <windows.h>

#include "platform/handle_io_windows.h"
#include "platform/os_error.h"

namespace vellomar::platform {

Result<void> copy_file_atomic(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (Result<void> replaceable = check_replaceable_target(to); !replaceable) return replaceable;

  HANDLE source = ::CreateFileW(wide_path(from).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (source == INVALID_HANDLE_VALUE) return fail(last_os_error_text());
  Result<void> copied = replace_through_temporary(to, [&](HANDLE temporary) -> Result<void> {
    char buffer[65536];
    while (true) {
      DWORD count = 0;
      if (!::ReadFile(source, buffer, sizeof buffer, &count, nullptr))
        return fail(last_os_error_text());
      // ReadFile succeeding with zero bytes marks end of file.
      if (count == 0) return {};
      if (Result<void> written = write_to_handle(temporary, {buffer, count}); !written)
        return written;
    }
  });
  ::CloseHandle(source);
  return copied;
}

}  // namespace vellomar::platform
