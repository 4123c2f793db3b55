/*
 * Builds the launcher window's state at start-up and starts its background update work.
 * create_launcher_app combines the game config, save slots, command-line overrides and gamepad
 * detection into a LauncherApp, then asks for an update check at once. start_update_check and
 * start_update each set busy and the progress text, then hand a body to start_worker. start_worker
 * opens a fresh channel whose receiver the window keeps in worker_rx. If the thread cannot start,
 * start_worker clears busy, the channel and the job, and reports the failure on the status line.
 */
#include "ui/launcher_app.h"

#include <utility>

#include "base/text.h"
#include "config/build_settings.h"
#include "updater/installed_runtime.h"
#include "updater/launcher_artifact.h"

namespace vellomar {

LauncherApp create_launcher_app(AppStartArgs args, WorkerThreadStarter start_thread) {
  GameConfig game_config = load_game_config(args.game_dir);
  // A command-line slot outside 1..kSlotCount is ignored, and the slot loaded from the config
  // stays.
  if (args.cli_save_slot && *args.cli_save_slot >= 1 && *args.cli_save_slot <= kSlotCount)
    game_config.save_slot = *args.cli_save_slot;

  std::vector<ProfileSlot> slots = scan_save_slots(args.game_dir);
  if (args.cli_player_name) {
    // In memory only: slot.ini and config.ini change when the user saves.
    uint64_t index = game_config.save_slot == 0 ? 0 : game_config.save_slot - 1;
    if (index < slots.size())
      slots[index].license_name = sanitize_license_name(*args.cli_player_name);
  }
  std::string runtime_label = installed_runtime_label(args.game_dir);

  GamepadState gamepad;
  // When the gamepad facility cannot be opened the context stays empty, and detect_controller
  // below then clears pad_name.
  if (Result<GamepadContext> context = GamepadContext::open(); context)
    gamepad.context.emplace(std::move(context.value()));
  gamepad.repeat_since = std::chrono::steady_clock::now();
  detect_controller(gamepad);

  LauncherApp app{
      .game_dir = std::move(args.game_dir),
      .prefs_path = std::move(args.prefs_path),
      .prefs = std::move(args.prefs),
      .prefs_file_rejected = args.prefs_file_rejected,
      .game_config = std::move(game_config),
      .slots = std::move(slots),
      .extra_args = std::move(args.extra_args),
      .gamepad = std::move(gamepad),
      .status = std::string("Launcher v") + kLauncherVersion + " \u2022 Ready",
      .runtime_label = std::move(runtime_label),
      .auto_update_pending = args.auto_update,
      .restart = std::move(args.restart),
      .start_thread = std::move(start_thread),
  };
  // Every window start checks; auto_update_pending only decides whether a found update is
  // installed without being asked.
  app.start_update_check();
  return app;
}

void LauncherApp::start_worker(WorkerJob job, std::function<void(WorkerSender)> run) {
  auto [sender, receiver] = make_channel<WorkerMessage>();
  worker_rx.emplace(std::move(receiver));
  // The new receiver replaces any earlier one, so only this job's channel is read from now on.
  running_job = job;
  Result<void> started = start_thread(
      [run = std::move(run), sender = std::move(sender)]() mutable { run(std::move(sender)); });
  if (started) return;

  // Indexed by the WorkerJob value: None is 0 with an empty name, then Check, LauncherUpdate and
  // RuntimeUpdate.
  static constexpr const char* kJobNames[] = {"", "update check", "launcher update",
                                              "runtime update"};
  // Callers set busy and the progress text before calling; clearing busy here lets another job
  // start at once.
  busy = false;
  worker_rx.reset();
  running_job = WorkerJob::None;
  status =
      std::string("Failed to start ") + kJobNames[static_cast<int>(job)] + ": " + started.error();
  status_is_error = true;
}

void LauncherApp::start_update_check() {
  // busy guards every job start, so a check never runs alongside an installation.
  if (busy) return;
  busy = true;
  // The default host, whatever manifest_url says: the text is fixed at build time.
  progress_text = std::string("Checking ") + kDefaultManifestHost + " for updates...";
  progress = 0.2f;
  start_worker(WorkerJob::Check,
               [url = prefs.manifest_url, dir = game_dir](WorkerSender sender) mutable {
                 run_check_worker(CheckJob{std::move(sender), std::move(url), std::move(dir)});
               });
}

void LauncherApp::start_update() {
  // Without a check result there is nothing known to install, so this starts a check instead,
  // which does nothing while busy.
  if (!last_check) {
    start_update_check();
    return;
  }
  if (busy) return;

  const std::optional<ArtifactInfo>& launcher = launcher_artifact(last_check->manifest.launcher);
  // A launcher update goes first; a runtime update waits for a later call even when both are
  // available.
  if (last_check->launcher_update_available && launcher) {
    ArtifactInfo artifact = *launcher;
    busy = true;
    progress_text = "Updating launcher to v" + artifact.version + "...";
    progress = 0.05f;
    start_worker(
        WorkerJob::LauncherUpdate, [artifact = std::move(artifact)](WorkerSender sender) mutable {
          run_launcher_update_worker(LauncherUpdateJob{std::move(sender), std::move(artifact)});
        });
    return;
  }
  if (last_check->runtime_update_available) {
    ArtifactInfo artifact = last_check->manifest.runtime;
    busy = true;
    progress_text = "Downloading runtime v" + artifact.version + "...";
    progress = 0.05f;
    start_worker(WorkerJob::RuntimeUpdate,
                 [artifact = std::move(artifact), dir = game_dir](WorkerSender sender) mutable {
                   run_runtime_update_worker(
                       RuntimeUpdateJob{std::move(sender), std::move(artifact), std::move(dir)});
                 });
    return;
  }
  // Reached with a check result that calls for neither update, or a launcher update flagged
  // without launcher artifact info.
  status = "Everything is already up to date!";
  status_is_error = false;
}

bool is_playstation_name(std::string_view name) {
  // Case-insensitive substring match: "Sony Interactive Controller" lowercases to contain "sony"
  // and yields true.
  std::string lower = ascii_lowercase(name);
  for (const char* word : {"dualsense", "dualshock", "playstation", "ps4", "ps5", "sony"})
    if (lower.find(word) != std::string::npos) return true;
  return false;
}

void detect_controller(GamepadState& gamepad) {
  if (!gamepad.context) {
    gamepad.pad_name.reset();
    return;
  }
  // The first connected pad in the context's order wins; any later ones are ignored.
  for (const KnownGamepad& pad : gamepad.context->pads()) {
    if (!pad.connected) continue;
    gamepad.pad_name = pad.name;
    gamepad.is_playstation = is_playstation_name(pad.name);
    return;
  }
  gamepad.pad_name.reset();
}

}  // namespace vellomar
