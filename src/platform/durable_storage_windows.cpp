#include "platform/durable_storage.h"

#include <windows.h>

#include "platform/handle_io_windows.h"
#include "platform/os_error.h"
#include "platform/utf8_path.h"

namespace vellomar::platform {
namespace {

std::string flush_failure(const std::filesystem::path& path, const std::string& error) {
  return "Cannot flush " + utf8_from_path(path) + " to disk: " + error;
}

// A folder's entries reach the disk with each move written through; the folder only has to
// be there.
Result<void> check_folder(const std::filesystem::path& folder) {
  std::filesystem::path path = folder.empty() ? std::filesystem::path(".") : folder;
  DWORD attributes = ::GetFileAttributesW(wide_path(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return fail(flush_failure(path, last_os_error_text()));
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
    return fail(flush_failure(path, os_error_text(ERROR_DIRECTORY)));
  return {};
}

}  // namespace

Result<void> flush_file(const std::filesystem::path& path) {
  // Flushing needs a handle open for writing; the file is shared so a reader may keep it open.
  HANDLE handle =
      ::CreateFileW(wide_path(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return fail(flush_failure(path, last_os_error_text()));
  if (!::FlushFileBuffers(handle)) {
    std::string error = last_os_error_text();
    ::CloseHandle(handle);
    return fail(flush_failure(path, error));
  }
  ::CloseHandle(handle);
  note_durable_step(DurableStep::kFileFlushed, path);
  return {};
}

Result<void> flush_folder(const std::filesystem::path& folder) {
  if (Result<void> there = check_folder(folder); !there) return there;
  note_durable_step(DurableStep::kFolderFlushed, folder.empty() ? "." : folder);
  return {};
}

Result<void> flush_file_system(const std::filesystem::path& folder) {
  if (Result<void> there = check_folder(folder); !there) return there;
  note_durable_step(DurableStep::kFileSystemFlushed, folder.empty() ? "." : folder);
  return {};
}

}  // namespace vellomar::platform
