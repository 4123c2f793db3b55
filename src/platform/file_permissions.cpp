#include "platform/file_permissions.h"

#include <sys/stat.h>

#include "platform/os_error.h"

namespace vellomar::platform {

Result<void> copy_permission_bits(const std::filesystem::path& reference,
                                  const std::filesystem::path& target) {
  struct stat info {};
  if (::stat(reference.c_str(), &info) != 0) return fail(last_os_error_text());
  constexpr mode_t kAccessBits = S_IRWXU | S_IRWXG | S_IRWXO;
  if (::chmod(target.c_str(), info.st_mode & kAccessBits) != 0) return fail(last_os_error_text());
  return {};
}

}  // namespace vellomar::platform
