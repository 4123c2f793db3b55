#include "platform/output_file.h"

#include <windows.h>

#include <utility>

#include "platform/durable_storage.h"
#include "platform/files.h"
#include "platform/handle_io_windows.h"
#include "platform/name_race_seam.h"
#include "platform/os_error.h"

namespace vellomar::platform {

// Windows files carry no permission bits of this kind: `new_file_permissions` has nothing to
// set.
Result<OutputFile> OutputFile::create(const std::filesystem::path& path,
                                      uint32_t /*new_file_permissions*/) {
  for (int attempt = 0; attempt < kCreationAttempts; ++attempt) {
    // Whatever is at the name goes (a link itself, not what it leads to), and the new file is
    // made only where nothing is.
    if (!::DeleteFileW(wide_path(path).c_str()) && ::GetLastError() != ERROR_FILE_NOT_FOUND) {
      // A read-only leftover loses its mark first; a folder stays and gives the error.
      if (Result<void> removed = remove_file(path); !removed) return fail(removed.error());
    }
    note_name_about_to_be_used(path);
    HANDLE handle =
        ::CreateFileW(wide_path(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle != INVALID_HANDLE_VALUE) return OutputFile(handle, path);
    if (::GetLastError() != ERROR_FILE_EXISTS) return fail(last_os_error_text());
  }
  return fail(name_taken_again_text(os_error_text(ERROR_FILE_EXISTS)));
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), path_(std::move(other.path_)) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    if (handle_ != nullptr) ::CloseHandle(handle_);
    handle_ = std::exchange(other.handle_, nullptr);
    path_ = std::move(other.path_);
  }
  return *this;
}

OutputFile::~OutputFile() {
  if (handle_ != nullptr) ::CloseHandle(handle_);
}

Result<void> OutputFile::write_all(std::string_view bytes) {
  if (handle_ == nullptr) return fail(os_error_text(ERROR_INVALID_HANDLE));
  return write_to_handle(handle_, bytes);
}

Result<void> OutputFile::flush_to_disk() {
  if (handle_ == nullptr) return fail(os_error_text(ERROR_INVALID_HANDLE));
  if (!::FlushFileBuffers(handle_)) return fail(last_os_error_text());
  note_durable_step(DurableStep::kFileFlushed, path_);
  return {};
}

Result<void> OutputFile::close() {
  if (handle_ == nullptr) return {};
  if (!::CloseHandle(std::exchange(handle_, nullptr))) return fail(last_os_error_text());
  return {};
}

}  // namespace vellomar::platform
