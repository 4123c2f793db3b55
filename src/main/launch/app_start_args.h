#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "config/launcher_prefs.h"
#include "main/launch/restart_request.h"

namespace vellomar {

// Everything the window needs from start-up, moved into the window's creator callback.
struct AppStartArgs {
  std::optional<uint64_t> cli_save_slot;  // as parsed, no range test here
  std::filesystem::path game_dir;
  std::filesystem::path prefs_path;
  LauncherPrefs prefs;  // with --wine already applied
  // launcher.json was there but could not be used: the first save keeps it (see
  // keep_rejected_launcher_prefs).
  bool prefs_file_rejected = false;
  std::optional<std::string> cli_player_name;
  std::vector<std::string> extra_args;
  RestartRequest restart;
  bool auto_update = false;  // the effective auto-update choice
};

}  // namespace vellomar
