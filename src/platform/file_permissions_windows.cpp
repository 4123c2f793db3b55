/*
 * Windows versions of the permission helpers, which only read attributes: nothing is copied onto
 * the target, and the bits to keep come from the read-only mark alone.
 */
#include "platform/file_permissions.h"

#include <windows.h>

#include "platform/handle_io_windows.h"
#include "platform/os_error.h"
#include "platform/utf8_path.h"

namespace vellomar::platform {

// Windows files carry no execute bit: the reference only has to be there.
Result<void> copy_permission_bits(const std::filesystem::path& reference, OutputFile&) {
  if (::GetFileAttributesW(wide_path(reference).c_str()) == INVALID_FILE_ATTRIBUTES)
    return fail(error_naming(last_os_error_text(), reference));
  return {};
}

std::optional<uint32_t> permission_bits_to_keep(const std::filesystem::path& path) {
  DWORD attributes = ::GetFileAttributesW(wide_path(path).c_str());
  // A folder or a reparse point, such as a symbolic link, has no bits to keep.
  if (attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
    return std::nullopt;
  return (attributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444u : 0666u;
}

}  // namespace vellomar::platform
