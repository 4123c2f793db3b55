#include "platform/handle_io_windows.h"

#include <algorithm>
#include <cstdio>
#include <random>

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

Result<TemporaryHandle> create_temporary_beside(const std::filesystem::path& target) {
  thread_local std::mt19937_64 random_names{std::random_device{}()};
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[17];
    std::snprintf(suffix, sizeof suffix, "%016llx",
                  static_cast<unsigned long long>(random_names()));
    std::filesystem::path name = target.parent_path() / target.filename();
    name += std::string(".") + suffix + ".tmp";
    HANDLE handle = ::CreateFileW(wide_path(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) return TemporaryHandle{handle, std::move(name)};
    if (::GetLastError() != ERROR_FILE_EXISTS) return fail(last_os_error_text());
  }
  return fail(os_error_text(ERROR_FILE_EXISTS));
}

}  // namespace vellomar::platform
