#pragma once

#include <filesystem>

#include <cstdint>
#include <optional>

#include "base/result.h"
#include "platform/output_file.h"

namespace vellomar::platform {

// Gives `target` the read, write and execute bits of `reference`, for a program file that
// is about to take the place of another: a freshly downloaded file has no execute bit, so
// without this the replaced program could never be started again. The set-user and
// set-group bits are never copied onto downloaded bytes. Links are never followed: a
// `reference` that is a symbolic link lends no bits (the target keeps its own), and a
// `target` that is one is refused, so no file outside the folder is ever changed. Where files
// carry no execute bit (Windows) there is nothing to do.
Result<void> copy_permission_bits(const std::filesystem::path& reference,
                                  const std::filesystem::path& target);

// The same onto a file still open from its writing, through that file: no name is followed.
Result<void> copy_permission_bits(const std::filesystem::path& reference, OutputFile& target);

// The read, write and execute bits of the regular file at `path` itself, for a new file that
// replaces it: nothing for a symbolic link, a folder or a missing name. Windows files carry
// only the read-only mark: 0444 with it, 0666 without.
std::optional<uint32_t> permission_bits_to_keep(const std::filesystem::path& path);

}  // namespace vellomar::platform
