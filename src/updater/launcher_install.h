#pragma once

#include <filesystem>

#include "base/result.h"
#include "updater/progress_sink.h"
#include "updater/release_manifest.h"

namespace vellomar {

// Replaces the running launcher by the build `artifact` describes: downloads and verifies it
// beside the executable (.vellomar-launcher.new), then, through the file the download wrote
// and still holds open, flushes it to disk, checks that it is a program for this system (else
// deletes it), gives it the running executable's permission bits, and swaps it in (see
// swap_launcher_executable), which renames it only while its name still holds it. Reports
// "Downloading launcher v{}..." at 0.1 and after each chunk, and "Launcher v{} ready —
// restarting..." at 1.0. Gives the executable's path, which now holds the new build; the running
// process goes on from the backup. The lock file .vellomar-launcher-update.lock beside the
// executable is held from before the download until right after the swap, so one update of the
// launcher runs at a time, and is free again before the caller starts the new build. Errors:
// the system's text when the executable cannot be found, "Cannot determine launcher directory",
// "Another update of {folder} is running" (nothing changed), the lock's "Cannot create {}: {}",
// the download's texts, "Failed preparing updated launcher: {}" (the system's text followed by
// ": " and the file it concerned, or the build check's text) and the swap's texts.
Result<std::filesystem::path> install_launcher_update(const ArtifactInfo& artifact,
                                                      ProgressSink& sink);

}  // namespace vellomar
