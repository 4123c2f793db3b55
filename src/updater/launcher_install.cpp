#include "updater/launcher_install.h"

#include "platform/durable_storage.h"
#include "platform/file_permissions.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "updater/artifact_download.h"
#include "updater/launcher_build_check.h"
#include "updater/launcher_swap.h"
#include "updater/progress_texts.h"
#include "updater/update_locks.h"

namespace vellomar {

Result<std::filesystem::path> install_launcher_update(const ArtifactInfo& artifact,
                                                      ProgressSink& sink) {
  Result<std::filesystem::path> executable = platform::current_executable_path();
  if (!executable) return fail(executable.error());
  Result<std::filesystem::path> new_build = new_launcher_build_path(*executable);
  if (!new_build) return fail(new_build.error());
  // Held from before the download until the swap is done, and given up before the new build is
  // started, so that the restarted launcher can update in its turn.
  Result<platform::UpdateLock> lock =
      lock_folder_for_update(new_build->parent_path(), kLauncherUpdateLockName);
  if (!lock) return fail(lock.error());

  ProgressStep started = launcher_download_started(artifact.version);
  sink.report(started.text, started.fraction);
  auto on_chunk = [&](uint64_t received, uint64_t total) {
    ProgressStep step = launcher_download_progress(artifact.version, received, total);
    sink.report(step.text, step.fraction);
  };
  if (Result<void> downloaded =
          download_artifact(artifact.url, *new_build, artifact.sha256, on_chunk);
      !downloaded) {
    return fail(downloaded.error());
  }

  // Its bytes on disk before it takes the executable's name: a power cut after the rename must
  // not leave an empty launcher there. Flushed before it gets the executable's mode, which may
  // forbid its owner to read it (and the flush opens it for reading).
  if (Result<void> flushed = platform::flush_file(*new_build); !flushed) {
    return fail("Failed preparing updated launcher: " + flushed.error());
  }
  // A manifest entry without a digest takes whatever the server sends, an error page
  // included: in the launcher's place, that would fail this start and every later one. Looked
  // at before the executable's mode, which may forbid reading it.
  if (Result<void> runnable = check_launcher_build(*new_build); !runnable) {
    (void)platform::remove_file(*new_build);
    return fail("Failed preparing updated launcher: " + runnable.error());
  }
  // The download is a plain data file; swapped in as it is, the launcher could not be started
  // again. Nothing has been moved yet if this fails.
  if (Result<void> permitted = platform::copy_permission_bits(*executable, *new_build);
      !permitted) {
    return fail("Failed preparing updated launcher: " + permitted.error());
  }
  if (Result<void> swapped = swap_launcher_executable(*new_build, *executable); !swapped) {
    return fail(swapped.error());
  }
  lock->release();

  ProgressStep ready = launcher_ready(artifact.version);
  sink.report(ready.text, ready.fraction);
  return *executable;
}

}  // namespace vellomar
