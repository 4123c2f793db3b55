#pragma once

#include <filesystem>

namespace vellomar {

// Where a self-update moves the running executable aside: its own name with the extension
// "old.exe" (launcher.exe -> launcher.old.exe; a name without extension gets it added).
std::filesystem::path launcher_backup_path(const std::filesystem::path& executable);

// Deletes the backup a finished self-update left beside the running executable, and the
// backup links or copies an interrupted one left under temporary names. Every failure is
// ignored: there may be no backup, or no way to find the executable.
void remove_stale_backup();

}  // namespace vellomar
