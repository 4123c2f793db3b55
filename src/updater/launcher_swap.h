#pragma once

#include <filesystem>

#include "base/result.h"

namespace vellomar {

// Where a verified new launcher build waits beside the running executable:
// ".vellomar-launcher.new" in its folder; "Cannot determine launcher directory" when the
// path has no folder.
Result<std::filesystem::path> new_launcher_build_path(const std::filesystem::path& executable);

// Puts the new build, already flushed to disk, in the running executable's place: any old
// backup is deleted, the running executable is renamed to its backup name (see
// launcher_backup_path) and the new build to the executable's name, and the folder is flushed
// so the renames survive a power cut. If the last move fails the backup is moved back, so the
// executable's name keeps a working launcher. The running process goes on from the backup.
// Errors: "Failed staging running launcher backup: {}" (nothing moved), "Failed installing
// updated launcher: {}" (the old build restored, the new build left where it was) and "Failed
// saving updated launcher: {}" (the new build in place, but the folder could not be flushed).
Result<void> swap_launcher_executable(const std::filesystem::path& new_build,
                                      const std::filesystem::path& executable);

}  // namespace vellomar
