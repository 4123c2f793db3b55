#include "platform/files.h"

#include <windows.h>

#include "platform/handle_io_windows.h"
#include "platform/os_error.h"
#include "platform/program_rename.h"

namespace vellomar::platform {
namespace {

DWORD attributes_of(const std::filesystem::path& path) {
  return ::GetFileAttributesW(wide_path(path).c_str());
}

}  // namespace

Result<std::string> read_file(const std::filesystem::path& path, uint64_t size_limit) {
  HANDLE handle =
      ::CreateFileW(wide_path(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return fail(last_os_error_text());
  std::string contents;
  char buffer[65536];
  while (true) {
    if (contents.size() > size_limit) {
      ::CloseHandle(handle);
      return fail("File too large: more than " + std::to_string(size_limit) + " bytes");
    }
    // One byte beyond the limit is enough to know the file is too large.
    uint64_t room = size_limit - contents.size();
    DWORD wanted = room >= sizeof buffer ? DWORD{sizeof buffer} : static_cast<DWORD>(room) + 1;
    DWORD count = 0;
    if (!::ReadFile(handle, buffer, wanted, &count, nullptr)) {
      std::string error = last_os_error_text();
      ::CloseHandle(handle);
      return fail(error);
    }
    if (count == 0) break;
    contents.append(buffer, count);
  }
  ::CloseHandle(handle);
  return contents;
}

Result<void> write_file_atomic(const std::filesystem::path& path, std::string_view bytes,
                               FailureNaming naming) {
  if (Result<void> replaceable = check_replaceable_target(path); !replaceable)
    return fail(named_as(naming, replaceable.error(), path));
  return replace_through_temporary(
      path, [&](HANDLE handle) { return write_to_handle(handle, bytes); }, naming);
}

// Windows refuses to replace a read-only file; the check is made here as well, as not every
// implementation of the call (Wine's) does.
Result<void> rename_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (is_read_only(to) && !platform::is_directory(to))
    return fail(os_error_text(ERROR_ACCESS_DENIED));
  return rename_over_program(from, to);
}

Result<void> replace_read_only_file(const std::filesystem::path& from,
                                    const std::filesystem::path& to) {
  // A new file marked through its writer's handle needs no change through its name.
  if (!is_read_only(from)) {
    if (Result<void> marked = set_read_only(from, true); !marked) return marked;
  }
  if (Result<void> cleared = set_read_only(to, false); !cleared) return cleared;
  Result<void> moved = rename_replace(from, to);
  if (!moved) (void)set_read_only(to, true);
  return moved;
}

void restore_read_only_mark_after_kill(const std::filesystem::path& from,
                                       const std::filesystem::path& to) {
  if (is_read_only(from) && path_exists(to) && !is_read_only(to) && !platform::is_directory(to))
    (void)set_read_only(to, true);
}

// A read-only file goes as well, as it does on POSIX systems, where only the folder's
// permissions matter: its mark is taken off first.
Result<void> remove_file(const std::filesystem::path& path) {
  std::wstring name = wide_path(path);
  if (::DeleteFileW(name.c_str())) return {};
  std::string error = last_os_error_text();
  DWORD attributes = ::GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY) == 0 ||
      (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return fail(error);
  }
  if (!::SetFileAttributesW(name.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY}))
    return fail(error);
  if (::DeleteFileW(name.c_str())) return {};
  error = last_os_error_text();
  ::SetFileAttributesW(name.c_str(), attributes);  // still there: it stays protected
  return fail(error);
}

bool is_directory(const std::filesystem::path& path) {
  DWORD attributes = attributes_of(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool path_exists(const std::filesystem::path& path) {
  return attributes_of(path) != INVALID_FILE_ATTRIBUTES;
}

bool is_read_only(const std::filesystem::path& path) {
  DWORD attributes = attributes_of(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

Result<void> set_read_only(const std::filesystem::path& path, bool read_only) {
  std::wstring name = wide_path(path);
  DWORD attributes = ::GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return fail(last_os_error_text());
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
    return fail("Not changing the permissions of a symbolic link");
  attributes = read_only ? (attributes | FILE_ATTRIBUTE_READONLY)
                         : (attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
  // An attribute set of none but this mark is written as "normal".
  if (attributes == 0) attributes = FILE_ATTRIBUTE_NORMAL;
  if (!::SetFileAttributesW(name.c_str(), attributes)) return fail(last_os_error_text());
  return {};
}

}  // namespace vellomar::platform
