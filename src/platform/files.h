#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"

namespace vellomar::platform {

// The whole file as bytes. A file longer than `size_limit` bytes is refused after reading at
// most one byte more than that.
Result<std::string> read_file(const std::filesystem::path& path, uint64_t size_limit = UINT64_MAX);

// Replaces the file's contents as one step: the bytes go to a temporary file in the same
// folder, which is flushed to disk and then renamed over the target, so a crash mid-save
// never leaves a truncated file. A read-only target is refused, as a rename over it is on
// Windows, and keeps its contents.
Result<void> write_file_atomic(const std::filesystem::path& path, std::string_view bytes);

// Renames `from` to `to`, replacing an existing `to` unless that one is read-only.
Result<void> rename_replace(const std::filesystem::path& from, const std::filesystem::path& to);

// Deletes a file (not a folder).
Result<void> remove_file(const std::filesystem::path& path);

// True when the path names an existing folder, links followed.
bool is_directory(const std::filesystem::path& path);

// True when something exists at the path, links followed.
bool path_exists(const std::filesystem::path& path);

// True when the file exists and is marked read-only (no write permission bit at all).
bool is_read_only(const std::filesystem::path& path);

// Puts on or takes off a file's read-only mark. On POSIX systems the mark is the absence of
// every write bit: it is put on by taking them all away and taken off by giving the owner the
// write bit back, so one call undoes the other.
Result<void> set_read_only(const std::filesystem::path& path, bool read_only);

}  // namespace vellomar::platform
