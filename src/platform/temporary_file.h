#pragma once

// Whole-file replacement through a temporary file beside the target, shared inside the platform
// layer by the whole-file write and the file copy.

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "base/result.h"
#include "platform/files.h"

namespace vellomar::platform {

// A file with none of these bits is read-only, whoever asks.
inline constexpr mode_t kAnyWriteBit = S_IWUSR | S_IWGRP | S_IWOTH;

// The mode of an existing target, or nothing when there is none yet. A folder, or a file with
// no write bit at all, is refused with the system's text (a rename would replace a read-only
// file, where Windows refuses it).
Result<std::optional<mode_t>> replaceable_target_mode(const std::filesystem::path& target);

// Writes a new file in the target's folder through `fill`, which gets its descriptor, gives it
// `mode` before any byte when one is given (else 0666 less the file-creation mask), flushes it
// to disk, renames it over the target and flushes the folder. Temporary files an interrupted
// replacement of the same target left are deleted. On any failure before the rename the
// temporary file is gone and the target untouched. The error text is the system's or `fill`'s
// (named as `naming` asks, after the target), the folder flush's or the name check's.
Result<void> replace_through_temporary(const std::filesystem::path& target,
                                       std::optional<mode_t> mode,
                                       const std::function<Result<void>(int descriptor)>& fill,
                                       FailureNaming naming = FailureNaming::kSystemTextOnly);

}  // namespace vellomar::platform
