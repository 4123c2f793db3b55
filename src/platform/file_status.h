#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>

#include "base/result.h"

namespace vellomar::platform {

// What the launcher needs to know about a file system entry. Links are followed (all but
// entry_exists do): a link to a save file is that save file, and a link that leads nowhere is
// no entry at all.
struct FileStatus {
  enum class Kind { Regular, Directory, Other };

  Kind kind = Kind::Other;
  uint64_t size = 0;                      // bytes; meaningful for regular files
  std::chrono::sys_seconds last_write{};  // last modification, whole seconds, UTC
};

Result<FileStatus> file_status(const std::filesystem::path& path);

// True when the path names a regular file, links followed; false for folders, missing
// entries and entries whose metadata cannot be read.
bool is_regular_file(const std::filesystem::path& path);

// True when something stands at the name itself, links not followed: a link that leads
// nowhere is there (and can be removed or renamed), a missing name is not.
bool entry_exists(const std::filesystem::path& path);

// Which file system holds the entry, links followed (the device number on POSIX systems, the
// volume's serial number on Windows): two entries on one file system give the same number.
Result<uint64_t> file_system_id(const std::filesystem::path& path);

// The name the file system gives the existing entry at `path`, as its last part: on Windows
// the long name when `path` ends in a short alias (LAUNCH~1.JSO for launcher.json, made up
// by the system, so a name check alone never sees it). The last part of `path` unchanged when
// nothing is there, and always on POSIX systems, which have no such aliases.
std::filesystem::path name_on_disk(const std::filesystem::path& path);

}  // namespace vellomar::platform
