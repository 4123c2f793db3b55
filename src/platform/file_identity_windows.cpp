/*
 * Finds Windows file identities from the volume serial number and the 64-bit file index that
 * GetFileInformationByHandle reports. The handle comes either from a C runtime descriptor or from
 * opening the name for attributes alone. check_name_holds then compares the name's current file
 * with the written one.
 */
#include "platform/file_identity.h"

#include <io.h>
#include <windows.h>

#include "platform/handle_io_windows.h"
#include "platform/name_race_seam.h"
#include "platform/os_error.h"
#include "platform/utf8_path.h"

namespace vellomar::platform {

Result<FileIdentity> identity_of_handle(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(handle, &info)) return fail(last_os_error_text());
  // The file index comes in two 32-bit halves: the high half is shifted up 32 bits and joined with
  // the low one.
  return FileIdentity{uint64_t{info.dwVolumeSerialNumber},
                      (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

Result<FileIdentity> identity_of_descriptor(int descriptor) {
  intptr_t handle = ::_get_osfhandle(descriptor);
  // _get_osfhandle gives -1 for a descriptor with no handle behind it, reported here as an
  // invalid-handle error.
  if (handle == -1) return fail(os_error_text(ERROR_INVALID_HANDLE));
  return identity_of_handle(reinterpret_cast<HANDLE>(handle));
}

Result<void> check_name_holds(const std::filesystem::path& path, const FileIdentity& written) {
  note_name_about_to_be_used(path);
  // Attributes only, which no sharing mode of another handle refuses; a link there is looked
  // at itself, and a folder opens only with backup semantics.
  HANDLE handle =
      ::CreateFileW(wide_path(path).c_str(), FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return fail(error_naming(last_os_error_text(), path));
  Result<FileIdentity> named = identity_of_handle(handle);
  ::CloseHandle(handle);
  if (!named) return fail(error_naming(named.error(), path));
  if (*named != written) return fail(replaced_meanwhile_text(path));
  return {};
}

}  // namespace vellomar::platform
