#include "platform/output_file.h"

#include <windows.h>

#include <utility>

#include "platform/durable_storage.h"
#include "platform/handle_io_windows.h"
#include "platform/os_error.h"

namespace vellomar::platform {

// Windows files carry no permission bits of this kind: `new_file_permissions` has nothing to
// set.
Result<OutputFile> OutputFile::create(const std::filesystem::path& path,
                                      uint32_t /*new_file_permissions*/) {
  HANDLE handle = ::CreateFileW(wide_path(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return fail(last_os_error_text());
  return OutputFile(handle, path);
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
