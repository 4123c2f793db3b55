#pragma once

// Windows file-handle helpers shared inside the platform layer.

#include <windows.h>

#include <filesystem>
#include <functional>
#include <string_view>

#include "base/result.h"
#include "platform/file_identity.h"
#include "platform/files.h"

namespace vellomar::platform {

// Writes every byte to the handle, going on after partial writes. The error text is the
// system's.
Result<void> write_to_handle(HANDLE handle, std::string_view bytes);

// Refuses a target that is a folder or read-only, as a replacement through a temporary file
// must, with the system's text.
Result<void> check_replaceable_target(const std::filesystem::path& target);

// Writes a new file in the target's folder through `fill`, which gets its handle, flushes it to
// disk and moves it over the target, written through. A move refused while another program
// has the target open is tried again for about half a second, on the caller's thread (see
// replace_retry.h); a read-only target is refused at once. Temporary files an interrupted
// replacement of the same target left are deleted. On any failure the temporary file is gone
// and the target untouched. The error text is the system's or `fill`'s (named as `naming`
// asks, after the target), or the folder check's.
Result<void> replace_through_temporary(const std::filesystem::path& target,
                                       const std::function<Result<void>(HANDLE handle)>& fill,
                                       FailureNaming naming = FailureNaming::kSystemTextOnly);

// The volume's serial number and the file index of the file open through the handle.
Result<FileIdentity> identity_of_handle(HANDLE handle);

// The path as Windows' wide-character calls take it.
inline std::wstring wide_path(const std::filesystem::path& path) {
  return path.wstring();
}

}  // namespace vellomar::platform
