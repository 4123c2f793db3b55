#include "platform/handle_io_windows.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/durable_storage.h"
#include "platform/files.h"
#include "platform/monotonic_clock.h"
#include "platform/name_race_seam.h"
#include "platform/os_error.h"
#include "platform/replace_retry.h"
#include "platform/temporary_names.h"

namespace vellomar::platform {
namespace {

// A new, empty file open for writing in the target's folder under an unused name.
struct TemporaryHandle {
  HANDLE handle = INVALID_HANDLE_VALUE;
  std::filesystem::path name;
};

// Open without leave to delete it until after its rename: the cleaner of another save
// (remove_if_abandoned) cannot take it away meanwhile.
Result<TemporaryHandle> create_temporary_beside(const std::filesystem::path& target) {
  thread_local std::mt19937_64 random_names{std::random_device{}()};
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path name = temporary_path_for(target, random_names());
    HANDLE handle = ::CreateFileW(wide_path(name).c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ,
                                  nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) return TemporaryHandle{handle, std::move(name)};
    if (::GetLastError() != ERROR_FILE_EXISTS) return fail(last_os_error_text());
  }
  return fail(os_error_text(ERROR_FILE_EXISTS));
}

static_assert(kWindowsAccessDenied == ERROR_ACCESS_DENIED &&
              kWindowsSharingViolation == ERROR_SHARING_VIOLATION &&
              kWindowsLockViolation == ERROR_LOCK_VIOLATION);

// FileRenameInfoEx of the system's information classes, which the headers declare only for
// newer targets than the one built for.
constexpr auto kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);

// Renames the open file onto the absolute path `name`, replacing a file there; the system's
// error code, or 0. POSIX semantics (recent Windows 10 and later, on NTFS) let the rename
// replace a file that others hold open with leave to delete it; a system or file system that
// does not know them refuses the request itself (Wine 8 answers ERROR_INVALID_PARAMETER), and
// the plain rename is used instead.
DWORD rename_handle(HANDLE handle, const std::wstring& name) {
  size_t size = offsetof(FILE_RENAME_INFO, FileName) + (name.size() + 1) * sizeof(wchar_t);
  std::vector<uint64_t> storage((size + sizeof(uint64_t) - 1) / sizeof(uint64_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(storage.data());
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
  std::memcpy(info->FileName, name.c_str(), (name.size() + 1) * sizeof(wchar_t));
  info->Flags = FILE_RENAME_FLAG_REPLACE_IF_EXISTS | FILE_RENAME_FLAG_POSIX_SEMANTICS;
  if (::SetFileInformationByHandle(handle, kFileRenameInfoEx, info, static_cast<DWORD>(size)))
    return ERROR_SUCCESS;
  DWORD error = ::GetLastError();
  if (error != ERROR_INVALID_PARAMETER && error != ERROR_NOT_SUPPORTED &&
      error != ERROR_INVALID_FUNCTION)
    return error;
  info->Flags = 0;
  info->ReplaceIfExists = TRUE;
  if (::SetFileInformationByHandle(handle, FileRenameInfo, info, static_cast<DWORD>(size)))
    return ERROR_SUCCESS;
  return ::GetLastError();
}

// Renames the open file `temporary` onto `target`, replacing a file there, and writes the
// rename through as MOVEFILE_WRITE_THROUGH would (a flush of the file after its rename). A
// rename refused while another program has the target open is tried again for about half a
// second (replace_retry.h), on the caller's thread. The target goes by its absolute path, the
// one form both Windows and Wine take.
Result<void> rename_open_file(HANDLE handle, const std::filesystem::path& temporary,
                              const std::filesystem::path& target) {
  std::error_code error;
  std::wstring name = std::filesystem::absolute(target, error).wstring();
  if (error) return fail(os_error_text(error));
  MonotonicInstant first_refusal{};
  for (int refusals = 1;; ++refusals) {
    DWORD refused = rename_handle(handle, name);
    if (refused == ERROR_SUCCESS) break;
    note_durable_step(DurableStep::kRenameRefused, temporary, target);
    if (refusals == 1) first_refusal = monotonic_now();
    auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(monotonic_now() - first_refusal);
    std::optional<std::chrono::milliseconds> pause =
        pause_before_replacing_again(refused, is_read_only(target), refusals, waited);
    if (!pause) return fail(os_error_text(static_cast<int>(refused)));
    ::Sleep(static_cast<DWORD>(pause->count()));
  }
  if (!::FlushFileBuffers(handle)) return fail(last_os_error_text());
  return {};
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
                                       const std::function<Result<void>(HANDLE handle)>& fill,
                                       FailureNaming naming) {
  Result<TemporaryHandle> created = create_temporary_beside(target);
  if (!created) return fail(named_as(naming, created.error(), target));
  HANDLE handle = created->handle;
  std::wstring temporary = wide_path(created->name);

  auto abandon = [&](std::string_view error) -> Result<void> {
    ::CloseHandle(handle);
    ::DeleteFileW(temporary.c_str());
    return fail(named_as(naming, error, target));
  };
  if (Result<void> filled = fill(handle); !filled) return abandon(filled.error());
  // The bytes reach the disk before the rename, which is written through before it returns.
  if (!::FlushFileBuffers(handle)) return abandon(last_os_error_text());
  note_durable_step(DurableStep::kFileFlushed, created->name);
  // Renamed through the handle, which keeps the file from the cleaner of another save until
  // it has its new name. The handle names the file itself, not whatever is at its name, and
  // holds it without leave to delete: nobody can put another file at that name meanwhile.
  note_name_about_to_be_used(created->name);
  if (Result<void> renamed = rename_open_file(handle, created->name, target); !renamed)
    return abandon(renamed.error());
  note_durable_step(DurableStep::kRenamed, created->name, target);
  // The bytes are on disk already: a failing close has nothing to add.
  ::CloseHandle(handle);
  remove_leftover_temporaries(target);
  return flush_folder(target.parent_path());
}

void remove_if_abandoned(const std::filesystem::path& leftover) {
  // A writer at work holds its file open without leave to delete it: the removal then fails.
  (void)remove_file(leftover);
}

}  // namespace vellomar::platform
