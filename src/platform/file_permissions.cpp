#include "platform/file_permissions.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/os_error.h"

namespace vellomar::platform {

Result<void> copy_permission_bits(const std::filesystem::path& reference,
                                  const std::filesystem::path& target) {
  struct stat info {};
  if (::lstat(reference.c_str(), &info) != 0) return fail(last_os_error_text());
  if (S_ISLNK(info.st_mode)) return {};
  constexpr mode_t kAccessBits = S_IRWXU | S_IRWXG | S_IRWXO;
  if (::fchmodat(AT_FDCWD, target.c_str(), info.st_mode & kAccessBits, AT_SYMLINK_NOFOLLOW) != 0)
    return fail(last_os_error_text());
  return {};
}

}  // namespace vellomar::platform
