/*
 * Gives a file its second name with POSIX link(), existing path first, and passes on the system's
 * error text when that fails.
 */
#include "platform/hard_links.h"

#include <unistd.h>

#include "platform/os_error.h"

namespace vellomar::platform {

Result<void> create_hard_link(const std::filesystem::path& existing,
                              const std::filesystem::path& link) {
  if (::link(existing.c_str(), link.c_str()) != 0) return fail(last_os_error_text());
  return {};
}

}  // namespace vellomar::platform
