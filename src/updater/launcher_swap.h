#pragma once

#include <filesystem>

#include "base/result.h"
#include "platform/output_file.h"

namespace vellomar {

// Where a verified new launcher build waits beside the running executable:
// ".vellomar-launcher.new" in its folder; "Cannot determine launcher directory" when the
// path has no folder.
Result<std::filesystem::path> new_launcher_build_path(const std::filesystem::path& executable);

// Puts the new build, already flushed to disk and given the executable's mode, in the running
// executable's place, and keeps the running build under its backup name (see
// launcher_backup_path); any old backup is deleted. On Linux the backup is made while the
// executable's name still holds the running build: a hard link of it, or where no link can be
// made (another user's file, a file system without links) a copy, flushed to disk. The new
// build is then renamed over the executable's name in one step, whatever that file's mode, so
// that a kill or a power cut at any moment leaves the old or the new build under that name.
// Where neither can be made (Windows, which cannot replace a running executable, and a
// launcher its user may not read) the running executable is renamed to the backup name and
// the new build to the executable's name, and if that last move fails the backup is moved
// back. The folder is flushed at the end, so the renames survive a power cut. The running
// process goes on from the backup.
// `new_build` is the file written, still open: it is renamed only while its name holds it, else
// "{new build} was replaced meanwhile" fails its move as below.
// Errors: "Failed staging running launcher backup: {error}: {backup}" (nothing moved),
// "Failed installing updated launcher: {error}: {executable}" (the old build under the
// executable's name and no backup, the new build left where it was) and "Failed saving updated
// launcher: Cannot flush {folder} to disk: {error}" (the new build in place, but the folder
// could not be flushed). Each rename names the name it was writing.
Result<void> swap_launcher_executable(platform::OutputFile& new_build,
                                      const std::filesystem::path& executable);

}  // namespace vellomar
