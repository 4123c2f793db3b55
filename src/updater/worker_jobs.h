#pragma once

// What travels between the window and its worker threads: the job a thread owns, the
// messages it sends back, and the three thread bodies. The window never blocks on the
// network or the disk; it only reads these messages.

#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

#include "base/result.h"
#include "updater/progress_sink.h"
#include "updater/release_manifest.h"
#include "updater/update_check.h"
#include "updater/worker_channel.h"

namespace vellomar {

// The final message of a check.
struct CheckDone {
  Result<UpdateCheck> result;
};

// A step of an installation, for the busy overlay.
struct Progress {
  std::string text;
  float fraction = 0;
};

// The final message of a runtime installation.
struct RuntimeDone {
  Result<void> result;
};

// The final message of a launcher self-update: the executable that now holds the new build.
struct LauncherDone {
  Result<std::filesystem::path> result;
};

using WorkerMessage = std::variant<CheckDone, Progress, RuntimeDone, LauncherDone>;
using WorkerSender = ChannelSender<WorkerMessage>;
using WorkerReceiver = ChannelReceiver<WorkerMessage>;

// Each job is moved into its thread and owned there until the body ends; it holds copies
// only, so later changes in the window never reach a running job.
struct CheckJob {
  WorkerSender sender;
  std::string manifest_url;
  std::filesystem::path game_dir;
};

struct LauncherUpdateJob {
  WorkerSender sender;
  ArtifactInfo artifact;
};

struct RuntimeUpdateJob {
  WorkerSender sender;
  ArtifactInfo artifact;
  std::filesystem::path game_dir;
};

// Turns an installation's reports into Progress messages. A report the window can no longer
// receive is dropped: a worker never fails because the window has gone.
class ChannelProgressSink : public ProgressSink {
 public:
  explicit ChannelProgressSink(const WorkerSender& sender) : sender_(sender) {}
  void report(std::string_view text, float fraction) override;

 private:
  const WorkerSender& sender_;
};

// The thread bodies. Each sends its Progress messages (the check sends none), then exactly
// one final message with the outcome, errors included as text.
void run_check_worker(CheckJob job);
void run_launcher_update_worker(LauncherUpdateJob job);
void run_runtime_update_worker(RuntimeUpdateJob job);

}  // namespace vellomar
