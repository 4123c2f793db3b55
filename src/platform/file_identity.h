#pragma once

// Which file a name or an open file is, so that a file the launcher wrote can be told from
// another one another program put at its name meanwhile (a hard link to a file elsewhere, or
// any other file): the device and inode on POSIX systems, the volume's serial number and the
// file index on Windows. Two names give the same identity only when they name one file.

#include <cstdint>
#include <filesystem>
#include <string>

#include "base/result.h"
#include "platform/utf8_path.h"

namespace vellomar::platform {

struct FileIdentity {
  uint64_t volume = 0;
  uint64_t file = 0;

  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// "{path} was replaced meanwhile", the path as messages show it.
inline std::string replaced_meanwhile_text(const std::filesystem::path& path) {
  return path_display_text(path) + " was replaced meanwhile";
}

// The identity of the file open through a C runtime descriptor.
Result<FileIdentity> identity_of_descriptor(int descriptor);

// Goes on only when the name itself (a link there is not followed) still holds the file
// `written`, else fails with replaced_meanwhile_text; the system's text and the path (see
// error_naming) when the name cannot be looked at. Tells the name-race seam first: this is the
// last look before the name is used. The caller keeps `written` open where it can, so that its
// identity cannot pass to a new file.
Result<void> check_name_holds(const std::filesystem::path& path, const FileIdentity& written);

}  // namespace vellomar::platform
