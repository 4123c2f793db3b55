#pragma once

#include <filesystem>

#include "base/result.h"

namespace vellomar::platform {

// Renames a program's new build, `from`, over the program's name `to` in one step, whatever
// the mode of the file there: the new build has taken that mode already, so a program nobody
// may write (0555, 0111) is replaced like any other. (rename_replace keeps refusing read-only
// targets: whole-file writes rely on that.) On POSIX systems the program may be running.
// Windows refuses to replace a running or read-only program: there it has to be moved aside
// first. The rename is durable only once `to`'s folder is flushed; on Windows the move is
// written through. The error text is the system's.
Result<void> rename_over_program(const std::filesystem::path& from,
                                 const std::filesystem::path& to);

}  // namespace vellomar::platform
