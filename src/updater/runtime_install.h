#pragma once

#include <filesystem>

#include "base/result.h"
#include "updater/progress_sink.h"
#include "updater/release_manifest.h"

namespace vellomar {

// Where the runtime archive is downloaded to inside the game folder.
inline constexpr const char* kRuntimeArchiveName = ".vellomar-runtime-update.zip";

// Brings the game folder up to the manifest's runtime: downloads the archive into the folder
// (verified against the artifact's digest), extracts it over the folder without touching the
// player's data, deletes it, flushes the folder's file system to disk and only then records
// the release in the runtime state file, so an installation that stops half-way (a kill or a
// power cut) is offered again by the next check. One update of a folder at a time: the lock
// file .vellomar-runtime-update.lock in the folder is held from before the download until the
// record is written, and an update that finds it held ends at once, changing nothing, with
// "Another update of {folder} is running". Every step is
// reported to `sink`, ending with "Runtime v{} installed!" at 1.0. Errors come back without a
// prefix of this routine's (the download's, the archive's, or the file system's own text
// followed by ": " and the file it concerned) for the caller to prefix; nothing is rolled back.
Result<void> install_runtime_update(const ArtifactInfo& artifact,
                                    const std::filesystem::path& game_dir, ProgressSink& sink);

// Records `artifact` as the runtime installed in the game folder: its version, the digest the
// manifest announced (as given, possibly empty) and the current UTC time, written whole and
// flushed to disk with its folder, so that the file never holds half a record. A failure to
// write it names the record's path after the system's text.
Result<void> write_runtime_state(const std::filesystem::path& game_dir,
                                 const ArtifactInfo& artifact);

}  // namespace vellomar
