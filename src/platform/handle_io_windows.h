#pragma once

// Windows file-handle helpers shared inside the platform layer.

#include <windows.h>

#include <filesystem>
#include <string_view>

#include "base/result.h"

namespace vellomar::platform {

// Writes every byte to the handle, going on after partial writes. The error text is the
// system's.
Result<void> write_to_handle(HANDLE handle, std::string_view bytes);

// A new, empty file open for writing in the target's folder under an unused name.
struct TemporaryHandle {
  HANDLE handle = INVALID_HANDLE_VALUE;
  std::filesystem::path name;
};
Result<TemporaryHandle> create_temporary_beside(const std::filesystem::path& target);

// The path as Windows' wide-character calls take it.
inline std::wstring wide_path(const std::filesystem::path& path) {
  return path.wstring();
}

}  // namespace vellomar::platform
