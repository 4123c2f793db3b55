#include "updater/launcher_backup.h"

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/temporary_names.h"

namespace vellomar {

std::filesystem::path launcher_backup_path(const std::filesystem::path& executable) {
  std::filesystem::path backup = executable;
  backup.replace_extension("old.exe");
  return backup;
}

void remove_stale_backup() {
  Result<std::filesystem::path> executable = platform::current_executable_path();
  if (!executable) return;
  std::filesystem::path backup = launcher_backup_path(*executable);
  if (platform::path_exists(backup)) (void)platform::remove_file(backup);
  // A self-update killed while it linked or copied the backup leaves it under a fresh name.
  platform::remove_leftover_temporaries(backup);
}

}  // namespace vellomar
