#pragma once

#include <filesystem>
#include <optional>

#include "base/result.h"
#include "platform/output_file.h"
#include "updater/progress_sink.h"

namespace vellomar {

// Extracts a runtime archive over the game folder and deletes the archive once every entry is
// through. Entries whose names would leave the folder are skipped, and so are the player's data
// (mods, saves, config.ini, launcher.json) and entries named like the downloaded archive, its
// partial download or a temporary file of the runtime record, also by the short alias (a
// Windows 8.3 name) of such a file or folder that is there already. An entry whose path in
// the game folder, or a name in it, is longer than the system takes fails naming it; any
// number of new folders is made otherwise. An archive whose directory records point at shared
// compressed data (their compressed sizes add up to more than the archive file) is refused
// before anything is written, and an entry that unpacks to more than its record says fails as
// soon as it passes that size. Each file goes to a "new.tmp" file first (see StagingNames for
// the name, which no file of the archive takes) and replaces its target only after its bytes
// and checksum were read cleanly, so a failure never leaves a half-written file under a
// target's name, nor a "new.tmp" file behind; its bytes are flushed to disk before that rename,
// and success comes only once the renames and new folders are on disk too: each file system
// they went to (a folder of the game folder may be a link or a mount onto another one) is
// flushed once at the end. A file that replaces another keeps that one's
// permission bits (an executable stays executable); a new file takes the read, write and
// execute bits the archive recorded when it was made on Unix, less the process's file-creation
// mask.
//
// The entries are decoded and flushed to disk on every core (several at a time, all through
// the one handle on the archive, opened before anything changes), but the folder changes as if
// they were taken one after the other in the archive's order: folders are made and targets
// replaced in that order, an entry replaces its target only after every earlier one did, and
// entries that share a name wait for each other.
// On the first failing entry nothing after it replaces its target, the "new.tmp" files and
// folders made ahead for later entries are taken back, and the error is that entry's.
//
// Reports "Extracting runtime files..." to `sink` before opening the archive and after each
// extracted directory or file, in archive order, on the calling thread. Errors come back
// without a prefix: the archive reader's text, "Invalid zip: {}" for an archive whose directory
// cannot be read or whose records share data, or the system's text followed by ": " and the
// file or folder it concerned (the archive, a staging file, a folder made, or for a rename the
// target it replaces); the archive stays in place after a failure.
//
// `workers` is the number of decoding threads beside the caller's (0: the caller alone); by
// default one per core (see StagingWriters::workers_for_this_machine).
//
// `downloaded`, when given, is the file the download wrote under `archive_path`, still open: the
// archive opened must be that file, else "{archive} was replaced meanwhile" before any entry
// is read. It is closed before the archive is deleted.
Result<void> extract_runtime_archive(const std::filesystem::path& archive_path,
                                     const std::filesystem::path& game_dir, ProgressSink& sink,
                                     std::optional<unsigned> workers = std::nullopt,
                                     platform::OutputFile* downloaded = nullptr);

}  // namespace vellomar
