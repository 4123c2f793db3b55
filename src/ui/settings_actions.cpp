// Stepping a game setting and saving the settings, the one way the window writes config.ini.

#include "ui/launcher_app.h"
#include "ui/setting_rows.h"

namespace vellomar {

void LauncherApp::adjust_setting(uint64_t row, int32_t step) {
  step_setting(game_config, static_cast<size_t>(row), step);
}

void LauncherApp::save_settings() {
  // config.ini first: when it fails, launcher.json is left as it was.
  if (Result<void> saved = save_game_config(game_dir, game_config, slots); !saved) {
    status = "Failed saving config.ini: " + saved.error();
    status_is_error = true;
    return;
  }
  if (Result<void> saved = save_launcher_prefs(prefs, prefs_path); !saved) {
    status = "Failed saving launcher.json: " + saved.error();
    status_is_error = true;
    return;
  }
  status = "Settings saved to config.ini";
  status_is_error = false;
}

void LauncherApp::save_prefs_after_toggle() {
  // The new value stays on screen and in memory either way; only a failure is worth a word.
  if (Result<void> saved = save_launcher_prefs(prefs, prefs_path); !saved) {
    status = "Failed saving launcher.json: " + saved.error();
    status_is_error = true;
  }
}

}  // namespace vellomar
