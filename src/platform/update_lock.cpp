#include "platform/update_lock.h"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/os_error.h"
#include "platform/utf8_path.h"

namespace vellomar::platform {

Result<std::optional<UpdateLock>> UpdateLock::try_take(const std::filesystem::path& path) {
  // No O_TRUNC: the file may be another holder's. Read and write, as a lock over a network
  // file system needs. Close-on-exec, so a program started later does not hold it on.
  int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (descriptor < 0) {
    return fail("Cannot create " + path_display_text(path) + ": " + last_os_error_text());
  }
  if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
    int error = errno;
    ::close(descriptor);
    if (error == EWOULDBLOCK) return std::optional<UpdateLock>();
    return fail("Cannot lock " + path_display_text(path) + ": " + os_error_text(error));
  }
  return std::optional<UpdateLock>(UpdateLock(descriptor));
}

UpdateLock::UpdateLock(UpdateLock&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)) {}

UpdateLock& UpdateLock::operator=(UpdateLock&& other) noexcept {
  if (this != &other) {
    release();
    descriptor_ = std::exchange(other.descriptor_, -1);
  }
  return *this;
}

UpdateLock::~UpdateLock() {
  release();
}

// Closing the only descriptor of the open file ends its lock.
void UpdateLock::release() {
  if (descriptor_ >= 0) ::close(std::exchange(descriptor_, -1));
}

}  // namespace vellomar::platform
