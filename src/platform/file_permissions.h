#pragma once

#include <filesystem>

#include "base/result.h"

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

}  // namespace vellomar::platform
