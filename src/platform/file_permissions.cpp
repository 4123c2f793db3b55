#include "platform/file_permissions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/descriptor_io.h"
#include "platform/mode_change.h"
#include "platform/name_race_seam.h"
#include "platform/os_error.h"
#include "platform/utf8_path.h"

namespace vellomar::platform {
namespace {

constexpr mode_t kAccessBits = S_IRWXU | S_IRWXG | S_IRWXO;

}  // namespace

Result<void> copy_permission_bits(const std::filesystem::path& reference, OutputFile& target) {
  struct stat info {};
  if (::lstat(reference.c_str(), &info) != 0)
    return fail(error_naming(last_os_error_text(), reference));
  if (S_ISLNK(info.st_mode)) return {};
  if (Result<void> set = target.set_permissions(info.st_mode & kAccessBits); !set)
    return fail(error_naming(set.error(), target.path()));
  return {};
}

std::optional<uint32_t> permission_bits_to_keep(const std::filesystem::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return static_cast<uint32_t>(info.st_mode & kAccessBits);
}

Result<void> change_mode_of_file_itself(const std::filesystem::path& path, mode_t mode) {
  constexpr const char* kLinkRefused = "Not changing the permissions of a symbolic link";
  struct stat seen {};
  if (::lstat(path.c_str(), &seen) != 0) return fail(last_os_error_text());
  if (S_ISLNK(seen.st_mode)) return fail(kLinkRefused);
  note_name_about_to_be_used(path);
  // The name may have become something else since (a link, or a hard link to a file outside
  // the folder): hold what is there now, without following a link, and go on only when it is
  // the file just seen. Its mode then changes through the descriptor, which /proc lends a
  // name: a mode change through the file's own name would follow a link put there meanwhile.
  int descriptor = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (descriptor < 0) return fail(last_os_error_text());
  ClosedOnExit closer{descriptor};
  struct stat held {};
  if (::fstat(descriptor, &held) != 0) return fail(last_os_error_text());
  if (S_ISLNK(held.st_mode)) return fail(kLinkRefused);
  if (held.st_dev != seen.st_dev || held.st_ino != seen.st_ino)
    return fail("Not changing the permissions of a file that was replaced meanwhile");
  std::string own_name = "/proc/self/fd/" + std::to_string(descriptor);
  if (::chmod(own_name.c_str(), mode) == 0) return {};
  if (errno == ENOENT)
    return fail(
        "Cannot change the permissions of a file without following links: /proc is not mounted");
  return fail(last_os_error_text());
}

}  // namespace vellomar::platform
