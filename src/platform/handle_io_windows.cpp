#include "platform/handle_io_windows.h"

#include <algorithm>

#include "platform/os_error.h"

namespace vellomar::platform {

Result<void> write_to_handle(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD piece = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!::WriteFile(handle, bytes.data(), piece, &written, nullptr)) {
      return fail(last_os_error_text());
    }
    bytes.remove_prefix(written);
  }
  return {};
}

}  // namespace vellomar::platform
