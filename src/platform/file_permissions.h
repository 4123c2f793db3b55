#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "base/result.h"
#include "platform/output_file.h"

namespace vellomar::platform {

// Gives `target`, a file still open from its writing, the read, write and execute bits of
// `reference`, for a program file that is about to take the place of another: a freshly
// downloaded file has no execute bit, so without this the replaced program could never be
// started again. The set-user and set-group bits are never copied onto downloaded bytes. The
// bits go through the open file, never through a name, so no other file can get them; a
// `reference` that is a symbolic link lends none (the target keeps its own). Where files carry
// no execute bit (Windows) there is nothing to do. A failure names the file it was on, after
// the system's text (see error_naming).
Result<void> copy_permission_bits(const std::filesystem::path& reference, OutputFile& target);

// The read, write and execute bits of the regular file at `path` itself, for a new file that
// replaces it: nothing for a symbolic link, a folder or a missing name. Windows files carry
// only the read-only mark: 0444 with it, 0666 without.
std::optional<uint32_t> permission_bits_to_keep(const std::filesystem::path& path);

}  // namespace vellomar::platform
