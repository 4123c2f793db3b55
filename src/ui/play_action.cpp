// PLAY: update first when asked to, else save the settings and start the game; and the
// Left/Right step on a focused row, which the slot row's buttons share with navigation.

#include <string>

#include "main/launch/game_launch.h"
#include "ui/launcher_app.h"
#include "ui/play_summary.h"

namespace vellomar {

void LauncherApp::play(FrameContext& frame) {
  if (busy) return;
  if (prefs.auto_update && last_check &&
      (last_check->runtime_update_available || last_check->launcher_update_available)) {
    launch_after_update = true;
    start_update();
    // An update that could not start leaves nothing to launch after.
    if (!busy) launch_after_update = false;
    return;
  }

  // The launch goes ahead even when saving failed; the save's error stays on the status line.
  save_settings();
  const ProfileSlot* active = active_slot_record(slots, game_config.save_slot);
  LaunchRequest request{
      .game_dir = game_dir,
      .save_slot = std::to_string(game_config.save_slot),
      .player_name = active != nullptr ? active->license_name : std::string(),
      .wine_binary = prefs.wine_binary,
      .extra_args = extra_args,
      .skip_videos = prefs.skip_videos,
  };
  Result<void> launched = launch_game(request, false);
  if (!launched) {
    status = launched.error();
    status_is_error = true;
    return;
  }
  frame.close_window();
}

void LauncherApp::gamepad_adjust(int32_t step) {
  switch (tab) {
    case Tab::PLAY:
      if (focus == 1) {
        // 1..8 around in both directions; 2^64 is a multiple of 8, so unsigned wrap-around
        // keeps the remainder right for every step.
        uint64_t forward = static_cast<uint64_t>(step % 8 + 8);
        game_config.save_slot = (game_config.save_slot - 1 + forward) % 8 + 1;
        save_config_after_step();
      } else if (focus == 3) {
        prefs.auto_update = !prefs.auto_update;
        save_prefs_after_toggle();
      } else if (focus == 4) {
        prefs.skip_videos = !prefs.skip_videos;
        save_prefs_after_toggle();
      }
      return;
    case Tab::PROFILES:
      return;
    case Tab::SETTINGS:
      adjust_setting(focus, step);
      save_settings();
      return;
    case Tab::UPDATES:
      if (focus == 2) {
        prefs.skip_launcher = !prefs.skip_launcher;
        save_prefs_after_toggle();
      }
      return;
  }
}

void LauncherApp::save_config_after_step() {
  Result<void> saved = save_game_config(game_dir, game_config, slots);
  if (!saved) {
    status = "Failed saving config.ini: " + saved.error();
    status_is_error = true;
  }
}

}  // namespace vellomar
