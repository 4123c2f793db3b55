#include "platform/handle_io_windows.h"

#include <algorithm>
#include <random>
#include <string>
#include <utility>

#include "platform/durable_storage.h"
#include "platform/os_error.h"
#include "platform/temporary_names.h"

namespace vellomar::platform {
namespace {

// A new, empty file open for writing in the target's folder under an unused name.
struct TemporaryHandle {
  HANDLE handle = INVALID_HANDLE_VALUE;
  std::filesystem::path name;
};

Result<TemporaryHandle> create_temporary_beside(const std::filesystem::path& target) {
  thread_local std::mt19937_64 random_names{std::random_device{}()};
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path name = temporary_path_for(target, random_names());
    HANDLE handle = ::CreateFileW(wide_path(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) return TemporaryHandle{handle, std::move(name)};
    if (::GetLastError() != ERROR_FILE_EXISTS) return fail(last_os_error_text());
  }
  return fail(os_error_text(ERROR_FILE_EXISTS));
}

}  // namespace

Result<void> write_to_handle(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD piece = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!::WriteFile(handle, bytes.data(), piece, &written, nullptr)) {
      return fail(last_os_error_text());
    }
    bytes.remove_prefix(written);
  }
  return {};
}

Result<void> check_replaceable_target(const std::filesystem::path& target) {
  DWORD existing = ::GetFileAttributesW(wide_path(target).c_str());
  if (existing != INVALID_FILE_ATTRIBUTES &&
      (existing & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
    return fail(os_error_text(ERROR_ACCESS_DENIED));
  }
  return {};
}

Result<void> replace_through_temporary(const std::filesystem::path& target,
                                       const std::function<Result<void>(HANDLE handle)>& fill) {
  Result<TemporaryHandle> created = create_temporary_beside(target);
  if (!created) return fail(created.error());
  HANDLE handle = created->handle;
  std::wstring temporary = wide_path(created->name);

  auto abandon = [&](std::string error) -> Result<void> {
    if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
    ::DeleteFileW(temporary.c_str());
    return fail(std::move(error));
  };
  if (Result<void> filled = fill(handle); !filled) return abandon(filled.error());
  // The bytes reach the disk before the move, which is written through before it returns.
  if (!::FlushFileBuffers(handle)) return abandon(last_os_error_text());
  note_durable_step(DurableStep::kFileFlushed, created->name);
  if (!::CloseHandle(std::exchange(handle, INVALID_HANDLE_VALUE)))
    return abandon(last_os_error_text());
  if (!::MoveFileExW(temporary.c_str(), wide_path(target).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return abandon(last_os_error_text());
  }
  note_durable_step(DurableStep::kRenamed, created->name, target);
  remove_leftover_temporaries(target);
  return flush_folder(target.parent_path());
}

}  // namespace vellomar::platform
