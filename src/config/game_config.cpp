/*
 * Reads and writes the game's config.ini through IniDocument. On load, each field comes from its
 * own section and key with a per-key fallback, and most numbers are then clamped to a range. On
 * save, the file on disk is parsed first, only the launcher's keys are set, and the whole text is
 * written back atomically. Save also writes a word-form copy of several settings under
 * GameSettings, plus the slot and licence names under Profile. Load reads SaveSlot from Profile
 * first and falls back to GameSettings, which are the two places save writes it.
 */
#include "config/game_config.h"

#include <cmath>
#include <limits>
#include <optional>
#include <string_view>

#include "base/decimal.h"
#include "base/text.h"
#include "config/ini_document.h"
#include "platform/file_status.h"
#include "platform/files.h"

namespace vellomar {
namespace {

// Shadow distance is stored by the game as a 32-bit float; the launcher works in whole
// metres: round half away from zero, then convert with saturation (NaN gives 0).
std::optional<int32_t> read_whole_metres(std::string_view text) {
  std::optional<float> parsed = parse_decimal_float(text);
  if (!parsed) return std::nullopt;
  float value = *parsed;
  if (std::isnan(value)) return 0;
  // std::round rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
  float rounded = std::round(value);
  // 2147483648 is 2^31 and exact as a float, while INT32_MAX is not (it rounds up to 2^31); this
  // test also saturates +infinity before the cast, which would otherwise be out of range.
  if (rounded >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  // -2^31 itself fits int32_t, hence < rather than <=; -infinity also lands here.
  if (rounded < -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(rounded);
}

// A slot number is an optional "+" and decimal digits within 64 bits; only 1..8 count.
uint64_t read_save_slot(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  std::optional<uint64_t> number = parse_decimal_digits(text);
  // Examples: "+3" gives 3; "0", "9", "-1", "3.0", "+" and a number beyond 64 bits all give slot
  // 1.
  return number && *number >= 1 && *number <= 8 ? *number : 1;
}

int32_t clamped(const IniDocument& ini, std::string_view section, std::string_view key,
                int32_t fallback, int32_t low, int32_t high) {
  // Whatever get_i32 returns, fallback included, is clamped; e.g. Width=100 gives 640 and
  // Width=10000 gives 7680.
  int32_t value = ini.get_i32(section, key, fallback);
  return value < low ? low : (value > high ? high : value);
}

bool flag(const IniDocument& ini, std::string_view section, std::string_view key, bool fallback) {
  // Any non-zero integer reads as on, for example 2 or -1.
  return ini.get_i32(section, key, fallback ? 1 : 0) != 0;
}

std::string text_or(const IniDocument& ini, std::string_view section, std::string_view key,
                    const char* fallback) {
  // The stored text is taken as it is, with no check against known words; only a missing key gives
  // the fallback.
  return ini.get(section, key).value_or(fallback);
}

std::string number_text(int64_t value) {
  return std::to_string(value);
}

std::string flag_text(bool on) {
  return on ? "1" : "0";
}

std::string on_off(bool on) {
  return on ? "On" : "Off";
}

std::string fsr_mode_word(int32_t mode) {
  switch (mode) {
    case 1:
      return "NativeAA";
    case 2:
      return "Quality";
    case 3:
      return "Balanced";
    case 4:
      return "Performance";
    case 5:
      return "UltraPerformance";
  }
  // Any mode outside 1 to 5, 0 included, is written as "Off".
  return "Off";
}

std::string anti_aliasing_word(int32_t mode) {
  switch (mode) {
    case 1:
      return "Off";
    case 2:
      return "2x";
    case 4:
      return "4x";
    case 8:
      return "8x";
  }
  // 0 and any value that is not 1, 2, 4 or 8 (3, for instance) are written as "Console2x".
  return "Console2x";
}

}  // namespace

std::filesystem::path game_config_path(const std::filesystem::path& game_dir) {
  return game_dir / "config.ini";
}

GameConfig load_game_config(const std::filesystem::path& game_dir) {
  std::filesystem::path path = game_config_path(game_dir);
  if (!platform::is_regular_file(path)) return GameConfig{};
  IniDocument ini = IniDocument::load(path);

  GameConfig config;
  config.controller_glyphs = text_or(ini, "GameSettings", "ControllerGlyphs", "Auto");
  config.car_switch = text_or(ini, "GameSettings", "CarSwitch", "Original");
  config.trigger_preset = text_or(ini, "AdaptiveTriggers", "Preset", "Immersive");

  std::optional<std::string> slot = ini.get("Profile", "SaveSlot");
  // When both keys exist, the Profile value wins.
  if (!slot) slot = ini.get("GameSettings", "SaveSlot");
  config.save_slot = slot ? read_save_slot(*slot) : 1;

  config.width = clamped(ini, "Display", "Width", 1920, 640, 7680);
  config.height = clamped(ini, "Display", "Height", 1080, 360, 4320);
  config.fsr_mode = clamped(ini, "Graphics", "FsrMode", 0, 0, 5);
  config.fsr_sharpness = clamped(ini, "Graphics", "FsrSharpness", 50, 0, 100);
  config.max_fps = clamped(ini, "Graphics", "MaxFPS", 0, 0, 1000);
  config.anti_aliasing = clamped(ini, "Settings", "AntiAliasing", 0, 0, 8);
  config.anisotropic_filtering = clamped(ini, "Graphics", "AnisotropicFiltering", 1, 1, 16);
  config.shadow_resolution_scale = clamped(ini, "Graphics", "ShadowResolutionScale", 1, 1, 2);

  std::optional<std::string> distance = ini.get("Graphics", "ShadowDistance");
  // Text that does not parse (e.g. "abc") gives 120; a parsed value only saturates to int32 and,
  // unlike the clamped fields, has no range.
  config.shadow_distance = distance ? read_whole_metres(*distance).value_or(120) : 120;

  config.fullscreen = flag(ini, "Display", "Fullscreen", false);
  config.vsync = flag(ini, "Display", "VSync", true);
  config.decouple_simulation = flag(ini, "Display", "DecoupleSimulation", true);
  config.environment_map = flag(ini, "Settings", "EnvironmentMap", true);
  config.alpha_to_coverage = flag(ini, "Settings", "AlphaToCoverage", true);
  config.coronas = flag(ini, "Settings", "Coronas", true);
  config.sun_corona = flag(ini, "Settings", "SunCorona", true);
  return config;
}

Result<void> save_game_config(const std::filesystem::path& game_dir, const GameConfig& config,
                              const std::vector<ProfileSlot>& slots) {
  std::filesystem::path path = game_config_path(game_dir);
  // Parsed as the load parses it, so the merge keeps the game's own keys byte for byte, those
  // holding bytes that are not UTF-8 included. A file that is there but cannot be read is left
  // alone, not replaced.
  IniDocument ini;
  // If the read succeeds, the existing text is parsed; if it fails and the file exists, the error
  // is returned and nothing is written; if there is no file, saving starts from an empty document.
  if (Result<std::string> existing = platform::read_file(path)) {
    ini = IniDocument::parse(*existing);
  } else if (platform::path_exists(path)) {
    return fail(existing.error());
  }

  // Numeric keys are written as plain decimal integers, which get_i32 and read_whole_metres read
  // back on the next load.
  ini.set("Display", "Width", number_text(config.width));
  ini.set("Display", "Height", number_text(config.height));
  ini.set("Display", "Fullscreen", flag_text(config.fullscreen));
  ini.set("Display", "VSync", flag_text(config.vsync));
  ini.set("Display", "DecoupleSimulation", flag_text(config.decouple_simulation));
  ini.set("Settings", "AntiAliasing", number_text(config.anti_aliasing));
  ini.set("Settings", "AlphaToCoverage", flag_text(config.alpha_to_coverage));
  ini.set("Settings", "EnvironmentMap", flag_text(config.environment_map));
  ini.set("Settings", "Coronas", flag_text(config.coronas));
  ini.set("Settings", "SunCorona", flag_text(config.sun_corona));
  ini.set("Graphics", "AnisotropicFiltering", number_text(config.anisotropic_filtering));
  ini.set("Graphics", "ShadowResolutionScale", number_text(config.shadow_resolution_scale));
  ini.set("Graphics", "ShadowDistance", number_text(config.shadow_distance));
  ini.set("Graphics", "FsrMode", number_text(config.fsr_mode));
  ini.set("Graphics", "FsrSharpness", number_text(config.fsr_sharpness));
  ini.set("Graphics", "MaxFPS", number_text(config.max_fps));

  // A readable copy for people and tools that look at the file.
  ini.set("GameSettings", "CarSwitch", config.car_switch);
  ini.set("GameSettings", "ControllerGlyphs", config.controller_glyphs);
  ini.set("GameSettings", "FsrMode", fsr_mode_word(config.fsr_mode));
  // Integer division rounds the readable sharpness down to tens: 57 gives 50 and 100 stays 100.
  ini.set("GameSettings", "FsrSharpness", number_text(config.fsr_sharpness / 10 * 10));
  ini.set("GameSettings", "VSync", on_off(config.vsync));
  // A max_fps of 0 means no limit and is written as "Uncapped".
  ini.set("GameSettings", "MaxFPS", config.max_fps != 0 ? number_text(config.max_fps) : "Uncapped");
  ini.set("GameSettings", "Fullscreen", config.fullscreen ? "Fullscreen" : "Windowed");
  ini.set("GameSettings", "DecoupleSimulation", on_off(config.decouple_simulation));
  ini.set("GameSettings", "AntiAliasing", anti_aliasing_word(config.anti_aliasing));
  ini.set("GameSettings", "AnisotropicFiltering", number_text(config.anisotropic_filtering) + "x");
  ini.set("GameSettings", "ShadowResolutionScale",
          number_text(config.shadow_resolution_scale) + "x");
  ini.set("GameSettings", "SaveSlot", std::to_string(config.save_slot));

  ini.set("AdaptiveTriggers", "Enabled",
          equals_ignoring_ascii_case(config.trigger_preset, "off") ? "0" : "1");
  ini.set("AdaptiveTriggers", "Preset", config.trigger_preset);

  ini.set("Profile", "SaveSlot", std::to_string(config.save_slot));
  // Slot 0 maps to index 0 so the subtraction cannot wrap; slot 3 gives index 2; an index past the
  // end of `slots` writes an empty licence name.
  size_t active_index = config.save_slot == 0 ? 0 : config.save_slot - 1;
  ini.set("Profile", "LicenseName",
          active_index < slots.size() ? slots[active_index].license_name : std::string());
  for (const ProfileSlot& slot : slots) {
    // Keyed by each slot's own number, e.g. slot 2 gives "Slot2Name", not by its position in the
    // vector.
    ini.set("Profile", "Slot" + std::to_string(slot.number) + "Name", slot.license_name);
  }

  // Written to a temporary file and renamed over config.ini, so a failed write never leaves
  // the game a half-written settings file.
  return platform::write_file_atomic(path, ini.to_text());
}

}  // namespace vellomar
