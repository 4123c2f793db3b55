/*
 * Maps each of the fifteen setting rows to its label, the text of its current value, and the rule
 * that steps that value. The row number is shared by kLabels and by the switches in
 * setting_value_text and step_setting, so the three must stay in the same order. List rows step
 * through a fixed table: next_position finds the stored value in its table, or falls back to a
 * fixed index when the value is absent, then moves one place with wrap. Flags simply invert.
 */
#include "ui/setting_rows.h"

#include <algorithm>
#include <array>
#include <span>

#include "base/text.h"

namespace vellomar {
namespace {

// The position here is the row number used by both switches below, so a label added here needs a
// matching case in each.
constexpr std::array<std::string_view, kSettingRowCount> kLabels = {
    "AMD FSR 3.1 Mode",
    "FSR 3.1 Sharpness",
    "Display Mode",
    "Resolution",
    "VSync",
    "Frame Rate Limit",
    "High FPS Simulation",
    "Anti-Aliasing",
    "Anisotropic Filtering",
    "Shadow Resolution",
    "Shadow Distance",
    "Car Reflections",
    "Controller Glyphs",
    "Junkyard Car Switch",
    "Adaptive Triggers",
};

// Matched as a whole pair, so a stored width with an unlisted height counts as not found.
struct Resolution {
  int32_t width;
  int32_t height;
};

constexpr Resolution kResolutions[] = {
    {1280, 720}, {1600, 900}, {1920, 1080}, {2560, 1440}, {3840, 2160}};
// 0 reads as "Uncapped"; stepping +1 from 240 wraps to 0.
constexpr int32_t kFrameRateLimits[] = {0, 30, 60, 90, 120, 144, 165, 240};
// anti_aliasing_text shows 1 as "Off" and 0 as "Console 2x".
constexpr int32_t kAntiAliasingModes[] = {0, 1, 2, 4, 8};
constexpr int32_t kAnisotropicLevels[] = {1, 2, 4, 8, 16};
// Row 10 falls back to index 1, so an unlisted distance steps from 120.
constexpr int32_t kShadowDistances[] = {60, 120, 200, 300, 500};
constexpr std::string_view kControllerGlyphs[] = {"Auto", "Xbox", "PlayStation"};
constexpr std::string_view kCarSwitches[] = {"Original", "Fast"};
// Row 14 falls back to index 3, so an unlisted preset steps as if it were "Immersive".
constexpr std::string_view kTriggerPresets[] = {"Off", "Light", "Standard", "Immersive"};

// The remainder of value / count that is never negative. Wide arithmetic, so no stored value
// can overflow on the way.
size_t wrap(int64_t value, size_t count) {
  // count must not be zero. The first % can be negative in C++, so adding n and taking % again
  // brings it into range: wrap(-1, 5) is (-1 + 5) % 5 = 4, and wrap(7, 5) is 2.
  int64_t n = static_cast<int64_t>(count);
  return static_cast<size_t>(((value % n) + n) % n);
}

// Where `matches` first holds in `table`, else `fallback`; then one step on, wrapping.
template <typename T, typename Matches>
size_t next_position(std::span<const T> table, Matches matches, size_t fallback, int32_t step) {
  auto found = std::find_if(table.begin(), table.end(), matches);
  // An unlisted value starts from the fallback: max_fps 75 with fallback 0 and step +1 gives
  // position 1, which is 30.
  size_t position = found == table.end() ? fallback : static_cast<size_t>(found - table.begin());
  return wrap(static_cast<int64_t>(position) + step, table.size());
}

void step_number(int32_t& value, std::span<const int32_t> table, size_t fallback, int32_t step) {
  // The lambda reads `value` by reference, but the lookup finishes before the assignment, so it
  // always compares the old value.
  value = table[next_position(
      table, [&](int32_t entry) { return entry == value; }, fallback, step)];
}

void step_text_ignoring_case(std::string& value, std::span<const std::string_view> table,
                             size_t fallback, int32_t step) {
  // The match ignores case, so "xbox" is found at 1, and the value is rewritten in the table's
  // spelling.
  auto matches = [&](std::string_view entry) { return equals_ignoring_ascii_case(entry, value); };
  value = std::string(table[next_position(table, matches, fallback, step)]);
}

std::string_view on_off(bool on) {
  return on ? "On" : "Off";
}

std::string fsr_mode_text(int32_t mode) {
  switch (mode) {
    case 1:
      return "Native AA (1.0x)";
    case 2:
      return "Quality (1.5x)";
    case 3:
      return "Balanced (1.7x)";
    case 4:
      return "Performance (2.0x)";
    case 5:
      return "Ultra Perf (3.0x)";
    default:
      return "Off";
  }
}

std::string anti_aliasing_text(int32_t mode) {
  switch (mode) {
    case 1:
      return "Off";
    case 2:
      return "2x MSAA";
    case 4:
      return "4x MSAA";
    case 8:
      return "8x MSAA";
    default:
      return "Console 2x";
  }
}

}  // namespace

std::string_view setting_label(size_t row) {
  // Rows past the end give an empty view.
  return row < kLabels.size() ? kLabels[row] : std::string_view{};
}

std::string setting_value_text(const GameConfig& config, size_t row) {
  switch (row) {
    case 0:
      return fsr_mode_text(config.fsr_mode);
    case 1:
      return std::to_string(config.fsr_sharpness) + "%";
    case 2:
      return config.fullscreen ? "Borderless Fullscreen" : "Windowed";
    case 3:
      return std::to_string(config.width) + " x " + std::to_string(config.height);
    case 4:
      return std::string(on_off(config.vsync));
    case 5:
      return config.max_fps == 0 ? "Uncapped" : std::to_string(config.max_fps) + " FPS";
    case 6:
      return config.decouple_simulation ? "On (Decoupled)" : "Off (60Hz Lock)";
    case 7:
      return anti_aliasing_text(config.anti_aliasing);
    case 8:
      return std::to_string(config.anisotropic_filtering) + "x";
    case 9:
      // Any value of 2 or more reads as High.
      return config.shadow_resolution_scale < 2 ? "Standard (1x)" : "High (2x)";
    case 10:
      return std::to_string(config.shadow_distance) + " m";
    case 11:
      return std::string(on_off(config.environment_map));
    case 12:
      // Rows 12 to 14 show the stored text as is, not in the table's spelling.
      return config.controller_glyphs;
    case 13:
      return config.car_switch;
    case 14:
      return config.trigger_preset;
    default:
      return {};
  }
}

void step_setting(GameConfig& config, size_t row, int32_t step) {
  switch (row) {
    case 0:
      // Cycles through 0 to 5: 5 with +1 becomes 0 and 0 with -1 becomes 5. A stored 9 with +1
      // becomes 10 % 6 = 4.
      config.fsr_mode = static_cast<int32_t>(wrap(int64_t{config.fsr_mode} + step, 6));
      break;
    case 1:
      // Clamps instead of wrapping: 100 with +1 stays 100, and an off-grid 95 with -1 gives 85.
      config.fsr_sharpness = static_cast<int32_t>(
          std::clamp<int64_t>(int64_t{config.fsr_sharpness} + int64_t{10} * step, 0, 100));
      break;
    case 2:
      config.fullscreen = !config.fullscreen;
      break;
    case 3: {
      std::span<const Resolution> table = kResolutions;
      auto matches = [&](const Resolution& entry) {
        return entry.width == config.width && entry.height == config.height;
      };
      // The fallback index 2 is 1920 x 1080, so an unlisted 1366 x 768 with +1 becomes 2560 x
      // 1440.
      const Resolution& next = table[next_position(table, matches, 2, step)];
      config.width = next.width;
      config.height = next.height;
      break;
    }
    case 4:
      config.vsync = !config.vsync;
      break;
    case 5:
      step_number(config.max_fps, kFrameRateLimits, 0, step);
      break;
    case 6:
      config.decouple_simulation = !config.decouple_simulation;
      break;
    case 7:
      step_number(config.anti_aliasing, kAntiAliasingModes, 0, step);
      break;
    case 8:
      step_number(config.anisotropic_filtering, kAnisotropicLevels, 0, step);
      break;
    case 9:
      // Any value other than 1 becomes 1, so a stored 3 reads High and then steps to Standard.
      config.shadow_resolution_scale = config.shadow_resolution_scale == 1 ? 2 : 1;
      break;
    case 10:
      step_number(config.shadow_distance, kShadowDistances, 1, step);
      break;
    case 11:
      config.environment_map = !config.environment_map;
      break;
    case 12:
      step_text_ignoring_case(config.controller_glyphs, kControllerGlyphs, 0, step);
      break;
    case 13: {
      // Only "fast" is recognised; every other text counts as the original switch.
      size_t position = equals_ignoring_ascii_case(config.car_switch, "fast") ? 1 : 0;
      // With two entries, a step of +1 or -1 always flips the choice.
      config.car_switch = std::string(kCarSwitches[wrap(int64_t(position) + step, 2)]);
      break;
    }
    case 14:
      step_text_ignoring_case(config.trigger_preset, kTriggerPresets, 3, step);
      break;
    default:
      break;
  }
}

}  // namespace vellomar
