#include "platform/file_permissions.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/mode_change.h"
#include "platform/os_error.h"

namespace vellomar::platform {

Result<void> copy_permission_bits(const std::filesystem::path& reference,
                                  const std::filesystem::path& target) {
  struct stat info {};
  if (::lstat(reference.c_str(), &info) != 0) return fail(last_os_error_text());
  if (S_ISLNK(info.st_mode)) return {};
  constexpr mode_t kAccessBits = S_IRWXU | S_IRWXG | S_IRWXO;
  return change_mode_of_file_itself(target, info.st_mode & kAccessBits);
}

Result<void> change_mode_of_file_itself(const std::filesystem::path& path, mode_t mode) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return fail(last_os_error_text());
  if (S_ISLNK(info.st_mode)) return fail("Not changing the permissions of a symbolic link");
  // No-follow as well, should the name have become a link since. Without /proc the C library
  // cannot do that and says the operation is not supported; the name was no link just now.
  if (::fchmodat(AT_FDCWD, path.c_str(), mode, AT_SYMLINK_NOFOLLOW) == 0) return {};
  if (errno != EOPNOTSUPP || ::chmod(path.c_str(), mode) != 0) return fail(last_os_error_text());
  return {};
}

}  // namespace vellomar::platform
