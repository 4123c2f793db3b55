#include "updater/launcher_install.h"

#include "platform/file_permissions.h"
#include "platform/paths.h"
#include "platform/utf8_path.h"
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
  Result<platform::OutputFile> downloaded =
      download_artifact(artifact.url, *new_build, artifact.sha256, on_chunk);
  if (!downloaded) return fail(downloaded.error());
  // Everything below goes through the file the download wrote, still open, and not through
  // its name, where another program may have put something else meanwhile.
  platform::OutputFile& build = *downloaded;

  // Its bytes on disk before it takes the executable's name: a power cut after the rename must
  // not leave an empty launcher there.
  if (Result<void> flushed = build.flush_to_disk(); !flushed) {
    return fail("Failed preparing updated launcher: " +
                platform::error_naming(flushed.error(), build.path()));
  }
  // A manifest entry without a digest takes whatever the server sends, an error page
  // included: in the launcher's place, that would fail this start and every later one.
  if (Result<void> runnable = check_launcher_build(build); !runnable) {
    build.discard();
    return fail("Failed preparing updated launcher: " + runnable.error());
  }
  // The download is a plain data file; swapped in as it is, the launcher could not be started
  // again. Nothing has been moved yet if this fails.
  if (Result<void> permitted = platform::copy_permission_bits(*executable, build); !permitted) {
    return fail("Failed preparing updated launcher: " + permitted.error());
  }
  if (Result<void> swapped = swap_launcher_executable(build, *executable); !swapped) {
    return fail(swapped.error());
  }
  // Closed before anyone starts it: Windows does not start a program open for writing.
  (void)build.close();
  lock->release();

  ProgressStep ready = launcher_ready(artifact.version);
  sink.report(ready.text, ready.fraction);
  return *executable;
}

}  // namespace vellomar
