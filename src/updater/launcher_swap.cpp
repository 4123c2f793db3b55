#include "updater/launcher_swap.h"

#include "platform/durable_storage.h"
#include "platform/files.h"
#include "updater/launcher_backup.h"

namespace vellomar {

Result<std::filesystem::path> new_launcher_build_path(const std::filesystem::path& executable) {
  std::filesystem::path folder = executable.parent_path();
  if (folder.empty()) return fail("Cannot determine launcher directory");
  return folder / ".vellomar-launcher.new";
}

Result<void> swap_launcher_executable(const std::filesystem::path& new_build,
                                      const std::filesystem::path& executable) {
  std::filesystem::path backup = launcher_backup_path(executable);
  // A backup left by an earlier update may be read-only or otherwise in the way.
  (void)platform::remove_file(backup);

  if (Result<void> staged = platform::rename_replace(executable, backup); !staged) {
    return fail("Failed staging running launcher backup: " + staged.error());
  }
  if (Result<void> installed = platform::rename_replace(new_build, executable); !installed) {
    (void)platform::rename_replace(backup, executable);
    return fail("Failed installing updated launcher: " + installed.error());
  }
  if (Result<void> flushed = platform::flush_folder(executable.parent_path()); !flushed) {
    return fail("Failed saving updated launcher: " + flushed.error());
  }
  return {};
}

}  // namespace vellomar
