#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "base/result.h"

namespace vellomar {

// The launcher's own settings, kept in launcher.json beside the executable.
struct LauncherPrefs {
  bool skip_launcher = false;
  bool auto_update = true;
  bool skip_videos = false;
  std::string manifest_url = default_manifest_url();
  std::string wine_binary;
  std::string game_dir;

  // The release-manifest endpoint this build was configured with.
  static std::string default_manifest_url();

  bool operator==(const LauncherPrefs&) const = default;
};

// The host name of the default release-manifest endpoint, for texts that name it.
std::string default_manifest_host();

// launcher.json in the launcher folder.
std::filesystem::path launcher_prefs_path();

// The most of launcher.json that is read: a larger file is refused unread.
inline constexpr uint64_t kLauncherPrefsMaxBytes = uint64_t{1} << 20;

// Reads launcher.json. Any fault at all (missing, unreadable, larger than
// kLauncherPrefsMaxBytes, not UTF-8, malformed, nested too deep, a wrong type, a repeated key,
// trailing text) gives the defaults for every field, silently. `rejected`, when given, is set
// when a file was there but could not be used, so that a later save can keep it (see
// keep_rejected_launcher_prefs) rather than overwrite what the player wrote.
LauncherPrefs load_launcher_prefs(const std::filesystem::path& path, bool* rejected = nullptr);

// Where a rejected launcher.json is kept: launcher.json.bad beside it.
std::filesystem::path rejected_launcher_prefs_path(const std::filesystem::path& path);

// Renames a launcher.json that load_launcher_prefs rejected to launcher.json.bad (replacing an
// older one) and flushes the folder, before a save puts the window's values in its place.
// Nothing at the path is nothing to keep. The error text names the file that could not be
// kept; the caller must then not save over it.
Result<void> keep_rejected_launcher_prefs(const std::filesystem::path& path);

// The file's pretty form: two-space indent, keys in field order, no final line feed.
std::string launcher_prefs_to_json(const LauncherPrefs& prefs);

// Writes launcher.json whole; the error text is the system's.
Result<void> save_launcher_prefs(const LauncherPrefs& prefs, const std::filesystem::path& path);

// The game folder: the command line's folder as given; else the preferred folder, trimmed,
// when it names an existing folder; else the launcher folder.
std::filesystem::path resolve_game_dir(const std::optional<std::string>& cli_game_dir,
                                       const std::string& preferred_game_dir);

}  // namespace vellomar
