#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"
#include "platform/utf8_path.h"

namespace vellomar::platform {

// Whether a failure names its file: the system's text alone, for callers that say which file
// they saved ("Failed saving config.ini: {error}"), or "{error}: {path}" (see error_naming).
// Texts that name their file already ("Cannot flush {path} to disk: {error}", "{path} was
// replaced meanwhile") read the same either way.
enum class FailureNaming { kSystemTextOnly, kNamingTheFile };

// `error`, the system's text about `path`, as `naming` asks for it.
inline std::string named_as(FailureNaming naming, std::string_view error,
                            const std::filesystem::path& path) {
  return naming == FailureNaming::kNamingTheFile ? error_naming(error, path) : std::string(error);
}

// The whole file as bytes. A file longer than `size_limit` bytes is refused after reading at
// most one byte more than that.
Result<std::string> read_file(const std::filesystem::path& path, uint64_t size_limit = UINT64_MAX);

// Replaces the file's contents as one step: the bytes go to a temporary file in the same
// folder, which is flushed to disk and then renamed over the target, and the folder is flushed
// after the rename, so neither a crash nor a power cut mid-save leaves a truncated file, and
// success means the new contents are on disk. Temporary files an interrupted write of the same
// file left beside it are deleted. A read-only target is refused, as a rename over it is on
// Windows, and keeps its contents. With kNamingTheFile a failure names `path`, the file being
// written, whichever step failed (its temporary file's name is made up as it goes).
Result<void> write_file_atomic(const std::filesystem::path& path, std::string_view bytes,
                               FailureNaming naming = FailureNaming::kSystemTextOnly);

// Renames `from` to `to`, replacing an existing `to` unless that one is read-only. The rename
// is durable only once `to`'s folder is flushed (see durable_storage.h); on Windows the move is
// written through.
Result<void> rename_replace(const std::filesystem::path& from, const std::filesystem::path& to);

// Renames `from` over `to`, a read-only file the caller means to replace; `from` gets the
// read-only mark first unless it has it already (best given through the handle that wrote
// it: see OutputFile::set_permissions), so the new file arrives with it. A POSIX rename ignores the
// target's mode, so there the old file's mark never comes off, and a kill at any moment leaves a
// read-only file under the name, the old or the new one. Windows refuses to replace a
// read-only file: the mark comes off for the move only and goes back on when the move fails;
// after a kill in between, restore_read_only_mark_after_kill puts it back.
Result<void> replace_read_only_file(const std::filesystem::path& from,
                                    const std::filesystem::path& to);

// Puts back a read-only mark that a killed replace_read_only_file took off: its new file,
// still under `from`, got the mark before the old file at `to` lost it for the move, so a
// read-only `from` beside a writable `to` means the kill came in between. Call it before the
// leftover `from` is removed. Nothing to do on POSIX systems, where the old file keeps its mark.
void restore_read_only_mark_after_kill(const std::filesystem::path& from,
                                       const std::filesystem::path& to);

// Deletes a file (not a folder).
Result<void> remove_file(const std::filesystem::path& path);

// True when the path names an existing folder, links followed.
bool is_directory(const std::filesystem::path& path);

// True when something exists at the path, links followed.
bool path_exists(const std::filesystem::path& path);

// True when the file exists and is marked read-only (no write permission bit at all). A
// symbolic link is not followed: the mark asked about is the link's own, never the file's
// it points at.
bool is_read_only(const std::filesystem::path& path);

// Puts on or takes off a file's read-only mark. On POSIX systems the mark is the absence of
// every write bit: it is put on by taking them all away and taken off by giving the owner the
// write bit back, so one call undoes the other. A symbolic link is refused rather than
// followed, so a link in the game folder never changes a file outside it.
Result<void> set_read_only(const std::filesystem::path& path, bool read_only);

}  // namespace vellomar::platform
