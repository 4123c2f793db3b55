#pragma once

// Putting written files and renames on stable storage. A rename is atomic but not durable, and
// a file's bytes are not durable at its rename: after a power cut the new name may hold a file
// of zero bytes. What holds is the order file, rename, folder: flush the new file, rename it
// over the target, then flush the folder that holds the name (or its whole file system).
//
// Windows has no folder flush of this kind: there each file is flushed before its move and the
// move is written through (MOVEFILE_WRITE_THROUGH), and the folder calls below only check that
// the folder is there.

#include <filesystem>
#include <functional>

#include "base/result.h"

namespace vellomar::platform {

// Flushes a written file's bytes to disk, reopening it by name.
Result<void> flush_file(const std::filesystem::path& path);

// Flushes a folder's entries (the renames into it, the files made or removed in it) to disk.
// An empty path is the current folder.
Result<void> flush_folder(const std::filesystem::path& folder);

// Flushes everything written to the file system that holds `folder` at once (syncfs): for many
// renames in many folders, one call instead of one per folder.
Result<void> flush_file_system(const std::filesystem::path& folder);

// Creates the folder and every missing ancestor, and flushes the parent of each one it made,
// so that a file later saved into a new folder is not lost with the folder's own entry. An
// existing folder is fine; the error text is the system's.
Result<void> create_folders_durably(const std::filesystem::path& path);

// The steps that make files durable, as they happen, for tests that check their order where a
// power cut cannot be staged (Wine does not write through). Nothing is watched by default.
// Besides the steps that succeeded, a whole-file write on Windows tells of each refusal of its
// replacing rename, which it may try again.
enum class DurableStep {
  kFileFlushed,
  kRenamed,
  kFolderFlushed,
  kFileSystemFlushed,
  kRenameRefused
};

struct DurableStepNote {
  DurableStep step = DurableStep::kFileFlushed;
  std::filesystem::path path;        // the file, the folder, or a rename's source
  std::filesystem::path renamed_to;  // a rename's target
};

// Calls `watcher` after every later step of any thread, one call at a time; an empty one stops.
// A watcher may write files itself: the steps of that write reach it as well.
void watch_durable_steps(std::function<void(const DurableStepNote&)> watcher);

// Told by the platform layer after each step that succeeded, and of each refusal above.
void note_durable_step(DurableStep step, const std::filesystem::path& path,
                       const std::filesystem::path& renamed_to = {});

}  // namespace vellomar::platform
