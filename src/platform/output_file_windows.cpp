/*
 * Windows side of OutputFile, built on one handle where nullptr means closed or moved from. create
 * deletes what is at the name and opens with CREATE_NEW, so the file is made only where nothing
 * is, and tries again while something keeps taking the name; writes, flushes, reads and the
 * read-only mark then go through the handle, never the name.
 */
#include "platform/output_file.h"

#include <windows.h>

#include <algorithm>
#include <string>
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
    // Lets a test change the name between the deletion above and the creation below.
    note_name_about_to_be_used(path);
    // Leave to delete lets the file be renamed by name while it is open.
    HANDLE handle = ::CreateFileW(wide_path(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      // ERROR_FILE_EXISTS means the name was taken after the deletion, so the loop deletes and
      // tries again; any other failure ends the creation.
      if (::GetLastError() != ERROR_FILE_EXISTS) return fail(last_os_error_text());
      continue;
    }
    Result<FileIdentity> identity = identity_of_handle(handle);
    // The handle is closed first, then the new file is deleted so that it does not stay at the
    // name.
    if (!identity) {
      ::CloseHandle(handle);
      ::DeleteFileW(wide_path(path).c_str());
      return fail(identity.error());
    }
    return OutputFile(handle, path, *identity);
  }
  return fail(name_taken_again_text(os_error_text(ERROR_FILE_EXISTS)));
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)),
      path_(std::move(other.path_)),
      identity_(other.identity_) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    if (handle_ != nullptr) ::CloseHandle(handle_);
    handle_ = std::exchange(other.handle_, nullptr);
    path_ = std::move(other.path_);
    identity_ = other.identity_;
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

Result<void> OutputFile::set_permissions(uint32_t permissions) {
  if (handle_ == nullptr) return fail(os_error_text(ERROR_INVALID_HANDLE));
  // Any write bit leaves the file as it is, so the mark is only ever set here, never cleared: 0644
  // returns at once, while 0444 sets it.
  if ((permissions & 0222u) != 0) return {};
  FILE_BASIC_INFO info{};
  if (!::GetFileInformationByHandleEx(handle_, FileBasicInfo, &info, sizeof info))
    return fail(last_os_error_text());
  // Zero times stay as they are.
  info.CreationTime.QuadPart = 0;
  info.LastAccessTime.QuadPart = 0;
  info.LastWriteTime.QuadPart = 0;
  info.ChangeTime.QuadPart = 0;
  // FILE_ATTRIBUTE_NORMAL is valid only on its own, so it is dropped when the read-only mark joins
  // the other attributes.
  info.FileAttributes =
      (info.FileAttributes & ~DWORD{FILE_ATTRIBUTE_NORMAL}) | FILE_ATTRIBUTE_READONLY;
  if (!::SetFileInformationByHandle(handle_, FileBasicInfo, &info, sizeof info))
    return fail(last_os_error_text());
  return {};
}

Result<std::string> OutputFile::read_start(size_t count) {
  if (handle_ == nullptr) return fail(os_error_text(ERROR_INVALID_HANDLE));
  std::string start(count, '\0');
  size_t have = 0;
  while (have < count) {
    OVERLAPPED at{};
    // Each read names its offset in OVERLAPPED, split into low and high 32 bits: an offset of
    // 0x100000000 gives Offset 0 and OffsetHigh 1.
    at.Offset = static_cast<DWORD>(have);
    at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(have) >> 32);
    DWORD read = 0;
    // One call reads at most 1 GiB (1 << 30 bytes), as a DWORD count cannot hold every size_t; the
    // loop reads the rest.
    DWORD wanted = static_cast<DWORD>(std::min<size_t>(count - have, 1u << 30));
    if (!::ReadFile(handle_, start.data() + have, wanted, &read, &at)) {
      // A read at the end may fail with ERROR_HANDLE_EOF instead of giving zero bytes; both end
      // the loop with what was read.
      if (::GetLastError() == ERROR_HANDLE_EOF) break;
      return fail(last_os_error_text());
    }
    if (read == 0) break;
    have += read;
  }
  start.resize(have);
  return start;
}

Result<void> OutputFile::close() {
  if (handle_ == nullptr) return {};
  // The handle is cleared before the call, so a failed close is neither retried nor repeated by
  // the destructor.
  if (!::CloseHandle(std::exchange(handle_, nullptr))) return fail(last_os_error_text());
  return {};
}

}  // namespace vellomar::platform
