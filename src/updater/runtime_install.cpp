#include "updater/runtime_install.h"

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/utf8_path.h"
#include "updater/artifact_download.h"
#include "updater/progress_texts.h"
#include "updater/runtime_archive.h"
#include "updater/runtime_state.h"
#include "updater/update_locks.h"

namespace vellomar {

Result<void> install_runtime_update(const ArtifactInfo& artifact,
                                    const std::filesystem::path& game_dir, ProgressSink& sink) {
  if (Result<void> made = platform::create_folders(game_dir); !made)
    return fail(platform::error_naming(made.error(), game_dir));
  // Held until the record is written: a second update of the folder would take the download's
  // and the staging files' names from under this one.
  Result<platform::UpdateLock> lock = lock_folder_for_update(game_dir, kRuntimeUpdateLockName);
  if (!lock) return fail(lock.error());
  std::filesystem::path archive = game_dir / kRuntimeArchiveName;

  ProgressStep started = runtime_download_started(artifact.version);
  sink.report(started.text, started.fraction);
  auto on_chunk = [&](uint64_t received, uint64_t total) {
    ProgressStep step = runtime_download_progress(artifact.version, received, total);
    sink.report(step.text, step.fraction);
  };
  Result<platform::OutputFile> downloaded =
      download_artifact(artifact.url, archive, artifact.sha256, on_chunk);
  if (!downloaded) return fail(downloaded.error());

  // Once extracted, every file, rename and new folder is on disk. Only then may the record
  // vouch for them: a power cut before leaves the previous record, and the next run installs
  // again. Only the archive the download wrote and checked is extracted.
  Result<void> extracted =
      extract_runtime_archive(archive, game_dir, sink, std::nullopt, &*downloaded);
  if (!extracted) return extracted;

  if (Result<void> recorded = write_runtime_state(game_dir, artifact); !recorded) return recorded;

  ProgressStep installed = runtime_installed(artifact.version);
  sink.report(installed.text, installed.fraction);
  return {};
}

Result<void> write_runtime_state(const std::filesystem::path& game_dir,
                                 const ArtifactInfo& artifact) {
  InstalledRuntimeState state{artifact.version, artifact.sha256, platform::current_rfc3339_time()};
  Result<std::string> text = runtime_state_to_json(state);
  if (!text) return fail(text.error());
  return platform::write_file_atomic(game_dir / kRuntimeStateFileName, *text,
                                     platform::FailureNaming::kNamingTheFile);
}

}  // namespace vellomar
