#include "updater/launcher_swap.h"

#include <random>

#include "platform/durable_storage.h"
#include "platform/file_copy.h"
#include "platform/files.h"
#include "platform/hard_links.h"
#include "platform/target_platform.h"
#include "platform/temporary_names.h"
#include "platform/utf8_path.h"
#include "updater/launcher_backup.h"

namespace vellomar {
namespace {

// Gives the running build its backup name as a second link. The link is made under a fresh
// temporary name and renamed over the backup's, so a leftover backup never stands in the way.
bool link_backup(const std::filesystem::path& executable, const std::filesystem::path& backup) {
  // A random name: the links that killed updates left (removed at the next start) have others.
  thread_local std::mt19937_64 random_names{std::random_device{}()};
  std::filesystem::path linked = platform::temporary_path_for(backup, random_names());
  if (!platform::create_hard_link(executable, linked)) return false;
  if (!platform::rename_replace(linked, backup)) {
    (void)platform::remove_file(linked);
    return false;
  }
  return true;
}

// Keeps the running build under its backup name while its own name still holds it, so that
// the new build can replace it in one rename: a link where one can be made, else a copy (a
// flushed temporary file of the same naming as the link's, renamed over the backup). False
// when neither can be made, for a launcher its user may not read: the caller then moves the
// build aside. Windows cannot replace a running executable in one move, so there the build is
// always moved.
bool keep_backup_beside(const std::filesystem::path& executable,
                        const std::filesystem::path& backup) {
  if (platform::kTargetPlatform == platform::TargetPlatform::Windows) return false;
  return link_backup(executable, backup) || platform::copy_file_atomic(executable, backup);
}

}  // namespace

Result<std::filesystem::path> new_launcher_build_path(const std::filesystem::path& executable) {
  std::filesystem::path folder = executable.parent_path();
  if (folder.empty()) return fail("Cannot determine launcher directory");
  return folder / ".vellomar-launcher.new";
}

Result<void> swap_launcher_executable(platform::OutputFile& new_build,
                                      const std::filesystem::path& executable) {
  std::filesystem::path backup = launcher_backup_path(executable);
  // A backup left by an earlier update may be read-only or otherwise in the way.
  (void)platform::remove_file(backup);

  bool kept_beside = keep_backup_beside(executable, backup);
  if (!kept_beside) {
    if (Result<void> staged = platform::rename_replace(executable, backup); !staged) {
      return fail("Failed staging running launcher backup: " +
                  platform::error_naming(staged.error(), backup));
    }
  }
  // The new build has the executable's mode already, which may lack every write bit.
  if (Result<void> installed = new_build.rename_over_program(executable); !installed) {
    // A backup kept beside never left the executable's name; a moved one goes back there.
    if (kept_beside) {
      (void)platform::remove_file(backup);
    } else {
      (void)platform::rename_replace(backup, executable);
    }
    return fail("Failed installing updated launcher: " + installed.error());
  }
  if (Result<void> flushed = platform::flush_folder(executable.parent_path()); !flushed) {
    return fail("Failed saving updated launcher: " + flushed.error());
  }
  return {};
}

}  // namespace vellomar
