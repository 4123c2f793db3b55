#include "platform/file_status.h"

#include <windows.h>

#include "platform/handle_io_windows.h"
#include "platform/os_error.h"

namespace vellomar::platform {

namespace {

// Opening the entry follows links to what they name; folders open only with backup
// semantics.
Result<BY_HANDLE_FILE_INFORMATION> file_information(const std::filesystem::path& path) {
  HANDLE handle = ::CreateFileW(wide_path(path).c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return fail(last_os_error_text());
  BY_HANDLE_FILE_INFORMATION info{};
  bool read = ::GetFileInformationByHandle(handle, &info);
  std::string error = read ? std::string() : last_os_error_text();
  ::CloseHandle(handle);
  if (!read) return fail(error);
  return info;
}

}  // namespace

Result<FileStatus> file_status(const std::filesystem::path& path) {
  Result<BY_HANDLE_FILE_INFORMATION> read = file_information(path);
  if (!read) return fail(read.error());
  const BY_HANDLE_FILE_INFORMATION& info = *read;

  FileStatus status;
  status.kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                    ? FileStatus::Kind::Directory
                    : FileStatus::Kind::Regular;
  status.size = (uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  // 100 ns steps since 1601-01-01, down to whole seconds since 1970-01-01.
  int64_t ticks = static_cast<int64_t>((uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) |
                                       info.ftLastWriteTime.dwLowDateTime);
  constexpr int64_t kTicksFrom1601To1970 = 116444736000000000;
  int64_t since_1970 = ticks - kTicksFrom1601To1970;
  int64_t seconds =
      since_1970 >= 0 ? since_1970 / 10'000'000 : -((-since_1970 + 9'999'999) / 10'000'000);
  status.last_write = std::chrono::sys_seconds(std::chrono::seconds(seconds));
  return status;
}

bool is_regular_file(const std::filesystem::path& path) {
  Result<FileStatus> status = file_status(path);
  return status && status->kind == FileStatus::Kind::Regular;
}

// The attributes of a name are those of a link itself when it is one, never its target's.
bool entry_exists(const std::filesystem::path& path) {
  return ::GetFileAttributesW(wide_path(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

Result<uint64_t> file_system_id(const std::filesystem::path& path) {
  Result<BY_HANDLE_FILE_INFORMATION> info = file_information(path);
  if (!info) return fail(info.error());
  return uint64_t{info->dwVolumeSerialNumber};
}

std::filesystem::path name_on_disk(const std::filesystem::path& path) {
  std::filesystem::path name = path.filename();
  // The search would read these as wildcards; no file name holds them.
  if (name.wstring().find_first_of(L"*?<>\"") != std::wstring::npos) return name;
  // One look into the folder, which matches long names and short ones alike and gives the
  // long one (GetLongPathNameW would look up every folder of the path again).
  WIN32_FIND_DATAW found{};
  HANDLE search = ::FindFirstFileExW(wide_path(path).c_str(), FindExInfoBasic, &found,
                                     FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return name;
  ::FindClose(search);
  return std::filesystem::path(found.cFileName);
}

}  // namespace vellomar::platform
