#pragma once

// The run modes that start-up hands over to once the preferences and the game folder are
// settled. Each gives the process exit status.

#include <filesystem>
#include <string_view>

#include "config/launcher_prefs.h"
#include "main/launch_args.h"

namespace vellomar {

// What every mode after start-up gets.
struct StartContext {
  const LaunchArgs& args;
  const LauncherPrefs& prefs;  // with --wine applied
  std::filesystem::path prefs_path;
  std::filesystem::path game_dir;
  bool prefs_file_rejected = false;  // launcher.json was there but could not be used
};

// --check-update: the update status as JSON on standard output.
int run_update_report_mode(const StartContext& context);

// --update-only: apply waiting updates on the console.
int run_update_only_mode(const StartContext& context);

// The direct boot, with the effective auto-update choice.
int boot_game_directly(const StartContext& context, bool auto_update);

// The launcher window, with the effective auto-update choice.
int run_launcher_window(const StartContext& context, bool auto_update);

}  // namespace vellomar
