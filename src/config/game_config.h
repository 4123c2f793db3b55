#pragma once

// The game's own settings file, config.ini in the game folder.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/result.h"
#include "config/save_slots.h"

namespace vellomar {

// A default-constructed record is the one used when the game folder has no config.ini at
// all. A file that exists but lacks a key gives that key a different default in four fields
// (car switch, anisotropic filtering, shadow scale, full screen); see load_game_config.
struct GameConfig {
  std::string controller_glyphs = "Auto";
  std::string car_switch = "Fast";
  std::string trigger_preset = "Immersive";
  uint64_t save_slot = 1;
  int32_t width = 1920;
  int32_t height = 1080;
  int32_t fsr_mode = 0;        // 0 off, 1 native AA, 2 quality, 3 balanced, 4 performance, 5 ultra
  int32_t fsr_sharpness = 50;  // percent
  int32_t max_fps = 0;         // 0: no limit
  int32_t anti_aliasing = 0;   // 0 console-style 2x, 1 off, 2/4/8 samples
  int32_t anisotropic_filtering = 16;
  int32_t shadow_resolution_scale = 2;
  int32_t shadow_distance = 120;  // metres
  bool fullscreen = true;
  bool vsync = true;
  bool decouple_simulation = true;
  bool environment_map = true;
  bool alpha_to_coverage = true;
  bool coronas = true;
  bool sun_corona = true;

  bool operator==(const GameConfig&) const = default;
};

// config.ini of the game folder path.
std::filesystem::path game_config_path(const std::filesystem::path& game_dir);

// Never fails: no file gives GameConfig{}; missing or unreadable values take their per-key
// defaults and numbers outside their range are clamped.
GameConfig load_game_config(const std::filesystem::path& game_dir);

// Merges the launcher's keys (and the licence names of `slots`) into config.ini, keeping
// every other section and key where it stood. The error text is the system's.
Result<void> save_game_config(const std::filesystem::path& game_dir, const GameConfig& config,
                              const std::vector<ProfileSlot>& slots);

}  // namespace vellomar
