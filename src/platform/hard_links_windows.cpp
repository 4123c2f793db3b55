/*
 * Makes a hard link with CreateHardLinkW, failing with the system's text.
 */
#include "platform/hard_links.h"

#include <windows.h>

#include "platform/handle_io_windows.h"
#include "platform/os_error.h"

namespace vellomar::platform {

Result<void> create_hard_link(const std::filesystem::path& existing,
                              const std::filesystem::path& link) {
  // The new name comes first and the existing file second, the reverse of POSIX link().
  if (!::CreateHardLinkW(wide_path(link).c_str(), wide_path(existing).c_str(), nullptr))
    return fail(last_os_error_text());
  return {};
}

}  // namespace vellomar::platform
