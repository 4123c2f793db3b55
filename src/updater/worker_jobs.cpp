/*
 * Runs each worker job to its end and sends exactly one result message on the job's sender. The
 * two installations also report progress through a sink bound to that same sender.
 */
#include "updater/worker_jobs.h"

#include <utility>

#include "updater/launcher_install.h"
#include "updater/runtime_install.h"

namespace vellomar {

void ChannelProgressSink::report(std::string_view text, float fraction) {
  // The send's result is ignored, so a report is lost when the receiver has gone, and the
  // installation carries on.
  sender_.send(Progress{std::string(text), fraction});
}

void run_check_worker(CheckJob job) {
  Result<UpdateCheck> check = check_for_updates(job.manifest_url, job.game_dir);
  job.sender.send(CheckDone{std::move(check)});
}

void run_launcher_update_worker(LauncherUpdateJob job) {
  ChannelProgressSink sink(job.sender);
  Result<std::filesystem::path> installed = install_launcher_update(job.artifact, sink);
  job.sender.send(LauncherDone{std::move(installed)});
}

void run_runtime_update_worker(RuntimeUpdateJob job) {
  ChannelProgressSink sink(job.sender);
  Result<void> installed = install_runtime_update(job.artifact, job.game_dir, sink);
  job.sender.send(RuntimeDone{std::move(installed)});
}

}  // namespace vellomar
