#include "platform/file_copy.h"

#include <windows.h>

#include "platform/handle_io_windows.h"
#include "platform/os_error.h"

namespace vellomar::platform {

Result<void> copy_file_replacing(const std::filesystem::path& from,
                                 const std::filesystem::path& to) {
  if (!::CopyFileW(wide_path(from).c_str(), wide_path(to).c_str(), FALSE))
    return fail(last_os_error_text());
  return {};
}

}  // namespace vellomar::platform
