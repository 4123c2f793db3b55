#include "platform/hard_links.h"

#include <random>

#include <windows.h>

#include "platform/handle_io_windows.h"
#include "platform/os_error.h"
#include "platform/temporary_names.h"

namespace vellomar::platform {

Result<std::filesystem::path> link_beside(const std::filesystem::path& existing,
                                          const std::filesystem::path& target) {
  thread_local std::mt19937_64 random_names{std::random_device{}()};
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path name = temporary_path_for(target, random_names());
    if (::CreateHardLinkW(wide_path(name).c_str(), wide_path(existing).c_str(), nullptr))
      return name;
    if (::GetLastError() != ERROR_ALREADY_EXISTS) return fail(last_os_error_text());
  }
  return fail(os_error_text(ERROR_ALREADY_EXISTS));
}

}  // namespace vellomar::platform
