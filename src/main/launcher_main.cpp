/*
 * Runs the launcher: it parses the command line and then chooses exactly one mode. Version and
 * help are answered before the preferences file is read. Otherwise the preferences are loaded,
 * --wine replaces the Wine binary, and the game folder is resolved from the command line and the
 * preferences. The two update modes are tested next. Only then comes the choice between the window
 * and the direct boot, where a command-line flag beats the saved preference.
 */
#include "main/launcher_main.h"

#include <algorithm>

#include "config/build_settings.h"
#include "config/game_executable.h"
#include "config/launcher_prefs.h"
#include "main/launch_args.h"
#include "main/run_modes.h"
#include "platform/console.h"
#include "updater/launcher_backup.h"

namespace vellomar {
namespace {

constexpr size_t kOptionFieldWidth = 27;

std::string usage_line(std::string option, const std::string& description) {
  // Options are padded to 27 columns so the descriptions line up. A longer option is kept whole,
  // and its description follows it directly.
  option.resize(std::max(option.size(), kOptionFieldWidth), ' ');
  return "  " + option + description;
}

}  // namespace

std::vector<std::string> usage_lines() {
  return {
      std::string("Vellomar Launcher v") + kLauncherVersion,
      "Usage: vellomar-launcher [OPTIONS] [-- EXTRA_GAME_ARGS...]",
      usage_line("--skip-launcher",
                 std::string("Boot directly into ") + kGameExecutableName + " without showing UI"),
      usage_line("--auto-update", "Check & install launcher/runtime updates before booting"),
      usage_line("--no-auto-update", "Skip update check even if enabled in launcher.json"),
      usage_line("--update-only", "Apply any available updates and exit"),
      usage_line("--check-update", "Print update status as JSON and exit"),
      usage_line("--game-dir <PATH>",
                 std::string("Path to game folder containing ") + kGameExecutableName),
      usage_line("--save-slot <1..8>", "Override active save slot"),
      usage_line("--player-name <NAME>", "Override driver's license name"),
      usage_line("--wine <PATH>", "Override Wine/Proton binary on Linux"),
      usage_line("--version", "Show version"),
  };
}

int launcher_main(const std::vector<std::string>& arguments) {
  // The stale backup is removed first, on every run, including --version and --help.
  remove_stale_backup();
  LaunchArgs args = parse_launch_args(arguments);

  // When both flags are given, --version is answered and --help is ignored.
  if (args.show_version) {
    platform::write_stdout_line(std::string("vellomar-launcher ") + kLauncherVersion);
    return 0;
  }
  if (args.show_help) {
    for (const std::string& line : usage_lines())
      platform::write_stdout_line(line);
    return 0;
  }

  std::filesystem::path prefs_path = launcher_prefs_path();
  bool prefs_file_rejected = false;
  LauncherPrefs prefs = load_launcher_prefs(prefs_path, &prefs_file_rejected);
  if (args.wine) prefs.wine_binary = *args.wine;
  StartContext context{args, prefs, prefs_path, resolve_game_dir(args.game_dir, prefs.game_dir),
                       prefs_file_rejected};

  // --check-update is tested before --update-only, so with both only the report runs. Neither of
  // them looks at the skip-launcher or auto-update choices.
  if (args.check_update) return run_update_report_mode(context);
  if (args.update_only) return run_update_only_mode(context);

  bool skip_window = args.skip_launcher.value_or(prefs.skip_launcher);
  bool auto_update = args.auto_update.value_or(prefs.auto_update);
  if (skip_window) return boot_game_directly(context, auto_update);
  return run_launcher_window(context, auto_update);
}

}  // namespace vellomar
