// The frame's side of the worker channel: draining it and applying each message.

#include <utility>
#include <variant>
#include <vector>

#include "config/build_settings.h"
#include "ui/launcher_app.h"
#include "updater/installed_runtime.h"

namespace vellomar {
namespace {

bool is_final(const WorkerMessage& message) {
  return !std::holds_alternative<Progress>(message);
}

}  // namespace

void LauncherApp::handle_worker_messages(FrameContext& frame) {
  std::vector<WorkerMessage> taken;
  bool senders_gone = false;
  if (worker_rx) {
    for (;;) {
      ChannelPoll<WorkerMessage> poll = worker_rx->try_receive();
      if (!poll.message) {
        senders_gone = poll.every_sender_gone;
        break;
      }
      taken.push_back(std::move(*poll.message));
    }
  }
  bool final_taken = false;
  for (WorkerMessage& message : taken) {
    final_taken = final_taken || is_final(message);
    apply_worker_message(std::move(message), frame);
  }
  // The worker is gone and said nothing more: its thread ended abnormally. Without this the
  // window would stay busy and no job could ever start again.
  if (senders_gone && !final_taken) end_job_without_result();
}

void LauncherApp::end_job_without_result() {
  static constexpr const char* kJobNames[] = {"Job", "Update check", "Launcher update",
                                              "Runtime update"};
  status = std::string(kJobNames[static_cast<int>(running_job)]) + " ended unexpectedly";
  status_is_error = true;
  if (running_job == WorkerJob::Check) auto_update_pending = false;
  if (running_job == WorkerJob::RuntimeUpdate) launch_after_update = false;
  busy = false;
  worker_rx.reset();
  running_job = WorkerJob::None;
}

void LauncherApp::apply_worker_message(WorkerMessage message, FrameContext& frame) {
  if (Progress* step = std::get_if<Progress>(&message)) {
    progress_text = std::move(step->text);
    progress = step->fraction;
    return;
  }
  busy = false;
  worker_rx.reset();
  running_job = WorkerJob::None;

  if (CheckDone* check = std::get_if<CheckDone>(&message)) {
    if (!check->result) {
      status = "Offline / update check skipped (" + check->result.error() + ")";
      status_is_error = false;
      auto_update_pending = false;
      return;
    }
    UpdateCheck& found = check->result.value();
    std::string runtime_version = found.manifest.runtime.version;
    runtime_label = found.installed_runtime;
    bool update_found = found.launcher_update_available || found.runtime_update_available;
    bool new_launcher = found.launcher_update_available;
    last_check = std::move(found);
    release_notes = {};  // short notes may land where the last ones lay, with their length
    // The notes of this check open at their first line, wherever the last ones were read to;
    // the area's height stays as drawn, for navigation before the next frame.
    notes_view.offset = 0;
    notes_view.scroll_to = 0;
    if (update_found) {
      status =
          "Update available: runtime v" + runtime_version + (new_launcher ? " + new launcher" : "");
      status_is_error = false;
      if (auto_update_pending) {
        auto_update_pending = false;
        start_update();
      }
    } else {
      status =
          "Up to date \u2022 Runtime v" + runtime_version + " \u2022 Launcher v" + kLauncherVersion;
      status_is_error = false;
    }
    return;
  }

  if (RuntimeDone* runtime = std::get_if<RuntimeDone>(&message)) {
    if (!runtime->result) {
      status = "Runtime update failed: " + runtime->result.error();
      status_is_error = true;
      launch_after_update = false;
      return;
    }
    runtime_label = installed_runtime_label(game_dir);
    status = "Updated! Runtime " + runtime_label + " is ready.";
    status_is_error = false;
    if (last_check) {
      last_check->runtime_update_available = false;
      last_check->installed_runtime = runtime_label;
    }
    // PLAY asked for the update first: now it runs again, by its own rules.
    if (launch_after_update) {
      launch_after_update = false;
      play(frame);
    }
    return;
  }

  LauncherDone& launcher = std::get<LauncherDone>(message);
  if (!launcher.result) {
    status = "Launcher update failed: " + launcher.result.error();
    status_is_error = true;
    return;
  }
  // The status line stays; the path reaches start-up in this same frame (see update).
  restart_path = std::move(launcher.result.value());
  frame.close_window();
}

void LauncherApp::publish_restart_path() {
  if (restart_path) restart.store(*restart_path);
}

}  // namespace vellomar
