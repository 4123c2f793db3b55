#include "platform/update_lock.h"

#include <windows.h>

#include <utility>

#include "platform/handle_io_windows.h"
#include "platform/os_error.h"
#include "platform/utf8_path.h"

namespace vellomar::platform {

Result<std::optional<UpdateLock>> UpdateLock::try_take(const std::filesystem::path& path) {
  // OPEN_ALWAYS keeps what the file holds. Without leave to delete it while open; others may
  // read and write, so a program that merely looks at the file (a virus scanner) is no holder.
  // The handle is not inheritable, and a link at the name is opened itself, never followed.
  HANDLE handle = ::CreateFileW(wide_path(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return fail("Cannot create " + path_display_text(path) + ": " + last_os_error_text());
  }
  OVERLAPPED whole_file{};
  if (!::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                    MAXDWORD, &whole_file)) {
    DWORD error = ::GetLastError();
    ::CloseHandle(handle);
    if (error == ERROR_LOCK_VIOLATION) return std::optional<UpdateLock>();
    return fail("Cannot lock " + path_display_text(path) + ": " +
                os_error_text(static_cast<int>(error)));
  }
  return std::optional<UpdateLock>(UpdateLock(handle));
}

UpdateLock::UpdateLock(UpdateLock&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)) {}

UpdateLock& UpdateLock::operator=(UpdateLock&& other) noexcept {
  if (this != &other) {
    release();
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

UpdateLock::~UpdateLock() {
  release();
}

// Closing the handle, the lock's only owner, ends the lock; the file stays.
void UpdateLock::release() {
  if (handle_ != nullptr) ::CloseHandle(std::exchange(handle_, nullptr));
}

}  // namespace vellomar::platform
