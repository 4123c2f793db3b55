// Stepping a game setting and saving the settings, the one way the window writes config.ini.

#include "ui/launcher_app.h"
#include "ui/setting_rows.h"

namespace vellomar {
namespace {

constexpr const char* kKeptPrefsText =
    "launcher.json could not be read; it was kept as launcher.json.bad";

// Writes launcher.json. The first save over a file that could not be read at start moves that
// file aside first, so the player's hand-written settings are never overwritten; `kept` tells
// that this save did so.
Result<void> write_prefs(LauncherApp& app, bool& kept) {
  if (app.prefs_file_rejected) {
    if (Result<void> moved = keep_rejected_launcher_prefs(app.prefs_path); !moved) return moved;
    app.prefs_file_rejected = false;
    kept = true;
  }
  return save_launcher_prefs(app.prefs, app.prefs_path);
}

}  // namespace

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
  bool kept = false;
  if (Result<void> saved = write_prefs(*this, kept); !saved) {
    status = "Failed saving launcher.json: " + saved.error();
    status_is_error = true;
    return;
  }
  // The settings are saved, but the player's own launcher.json was not used: say where it is.
  status = kept ? kKeptPrefsText : "Settings saved to config.ini";
  status_is_error = kept;
}

void LauncherApp::save_prefs_after_toggle() {
  // The new value stays on screen and in memory either way; only a failure, or the player's
  // unreadable file moved aside, is worth a word.
  bool kept = false;
  if (Result<void> saved = write_prefs(*this, kept); !saved) {
    status = "Failed saving launcher.json: " + saved.error();
    status_is_error = true;
  } else if (kept) {
    status = kKeptPrefsText;
    status_is_error = true;
  }
}

}  // namespace vellomar
