/*
 * Checks the settings page rows through setting_label, setting_value_text and step_setting. It
 * covers each row's label in page order, the text each stored value shows, and how a step of +1 or
 * -1 moves a value through its choices, wrapping or clamping. Rows past the last must read empty
 * and change nothing. Table-driven cases start from a default GameConfig and set only the fields
 * they name.
 */
#include "ui/setting_rows.h"

#include <gtest/gtest.h>

#include <functional>

namespace vellomar {
namespace {

TEST(SettingRows, LabelsInPageOrder) {
  const char* expected[] = {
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
  // The expected array holds 15 labels, one per row in page order.
  for (size_t row = 0; row < kSettingRowCount; ++row)
    EXPECT_EQ(setting_label(row), expected[row]) << row;
  // Index 15, the first past the last row, gives an empty label.
  EXPECT_EQ(setting_label(15), "");
}

// One case: a config made from the defaults by `set`, the row, and the value text shown.
struct ShowCase {
  size_t row;
  std::function<void(GameConfig&)> set;
  std::string shown;
};

TEST(SettingRows, ValueTextOfEveryRow) {
  // Values outside a row's choices show a fallback text: fsr_mode 6 reads Off, anti_aliasing 3
  // reads like 0, and shadow scale -4 reads like 1. The string rows show the stored text
  // unchanged, keeping its case and emptiness.
  const ShowCase cases[] = {
      {0, [](GameConfig& c) { c.fsr_mode = 0; }, "Off"},
      {0, [](GameConfig& c) { c.fsr_mode = 1; }, "Native AA (1.0x)"},
      {0, [](GameConfig& c) { c.fsr_mode = 2; }, "Quality (1.5x)"},
      {0, [](GameConfig& c) { c.fsr_mode = 3; }, "Balanced (1.7x)"},
      {0, [](GameConfig& c) { c.fsr_mode = 4; }, "Performance (2.0x)"},
      {0, [](GameConfig& c) { c.fsr_mode = 5; }, "Ultra Perf (3.0x)"},
      {0, [](GameConfig& c) { c.fsr_mode = 6; }, "Off"},
      {1, [](GameConfig& c) { c.fsr_sharpness = 55; }, "55%"},
      {2, [](GameConfig& c) { c.fullscreen = true; }, "Borderless Fullscreen"},
      {2, [](GameConfig& c) { c.fullscreen = false; }, "Windowed"},
      {3, [](GameConfig& c) { c.width = 1920, c.height = 1200; }, "1920 x 1200"},
      {4, [](GameConfig& c) { c.vsync = true; }, "On"},
      {4, [](GameConfig& c) { c.vsync = false; }, "Off"},
      {5, [](GameConfig& c) { c.max_fps = 0; }, "Uncapped"},
      {5, [](GameConfig& c) { c.max_fps = 75; }, "75 FPS"},
      {6, [](GameConfig& c) { c.decouple_simulation = true; }, "On (Decoupled)"},
      {6, [](GameConfig& c) { c.decouple_simulation = false; }, "Off (60Hz Lock)"},
      {7, [](GameConfig& c) { c.anti_aliasing = 0; }, "Console 2x"},
      {7, [](GameConfig& c) { c.anti_aliasing = 1; }, "Off"},
      {7, [](GameConfig& c) { c.anti_aliasing = 2; }, "2x MSAA"},
      {7, [](GameConfig& c) { c.anti_aliasing = 4; }, "4x MSAA"},
      {7, [](GameConfig& c) { c.anti_aliasing = 8; }, "8x MSAA"},
      {7, [](GameConfig& c) { c.anti_aliasing = 3; }, "Console 2x"},
      {8, [](GameConfig& c) { c.anisotropic_filtering = 16; }, "16x"},
      {9, [](GameConfig& c) { c.shadow_resolution_scale = 1; }, "Standard (1x)"},
      {9, [](GameConfig& c) { c.shadow_resolution_scale = -4; }, "Standard (1x)"},
      {9, [](GameConfig& c) { c.shadow_resolution_scale = 2; }, "High (2x)"},
      {10, [](GameConfig& c) { c.shadow_distance = 150; }, "150 m"},
      {11, [](GameConfig& c) { c.environment_map = true; }, "On"},
      {11, [](GameConfig& c) { c.environment_map = false; }, "Off"},
      {12, [](GameConfig& c) { c.controller_glyphs = ""; }, ""},
      {12, [](GameConfig& c) { c.controller_glyphs = "PLAYSTATION"; }, "PLAYSTATION"},
      {13, [](GameConfig& c) { c.car_switch = "fAsT"; }, "fAsT"},
      {14, [](GameConfig& c) { c.trigger_preset = "Light"; }, "Light"},
      {15, [](GameConfig&) {}, ""},
  };
  for (const ShowCase& c : cases) {
    // A fresh default config for each case, so cases cannot leak into one another.
    GameConfig config;
    c.set(config);
    EXPECT_EQ(setting_value_text(config, c.row), c.shown) << "row " << c.row << " " << c.shown;
  }
}

// One step: the row, the config before, the step, and the config expected after. Every field
// not set by `before` and `after` must stay as it was.
struct StepCase {
  size_t row;
  std::function<void(GameConfig&)> before;
  int32_t step;
  std::function<void(GameConfig&)> after;
};

TEST(SettingRows, StepsEveryRowThroughItsChoicesWrappingAtBothEnds) {
  // Each helper returns a setter, so a case's before and after read as values rather than as code.
  auto fsr = [](int32_t v) { return [v](GameConfig& c) { c.fsr_mode = v; }; };
  auto sharp = [](int32_t v) { return [v](GameConfig& c) { c.fsr_sharpness = v; }; };
  auto res = [](int32_t w, int32_t h) {
    return [w, h](GameConfig& c) { c.width = w, c.height = h; };
  };
  auto fps = [](int32_t v) { return [v](GameConfig& c) { c.max_fps = v; }; };
  auto aa = [](int32_t v) { return [v](GameConfig& c) { c.anti_aliasing = v; }; };
  auto af = [](int32_t v) { return [v](GameConfig& c) { c.anisotropic_filtering = v; }; };
  auto shadow = [](int32_t v) { return [v](GameConfig& c) { c.shadow_resolution_scale = v; }; };
  auto dist = [](int32_t v) { return [v](GameConfig& c) { c.shadow_distance = v; }; };
  auto glyphs = [](std::string v) { return [v](GameConfig& c) { c.controller_glyphs = v; }; };
  auto car = [](std::string v) { return [v](GameConfig& c) { c.car_switch = v; }; };
  auto trig = [](std::string v) { return [v](GameConfig& c) { c.trigger_preset = v; }; };
  auto fullscreen = [](bool v) { return [v](GameConfig& c) { c.fullscreen = v; }; };
  auto vsync = [](bool v) { return [v](GameConfig& c) { c.vsync = v; }; };
  auto decouple = [](bool v) { return [v](GameConfig& c) { c.decouple_simulation = v; }; };
  auto envmap = [](bool v) { return [v](GameConfig& c) { c.environment_map = v; }; };

  // Numeric rows either wrap or clamp: fsr_mode wraps between 0 and 5; sharpness moves by 10 and
  // clamps to 0..100, so 95 goes to 100 and 100 stays. Values missing from a list step from a
  // default choice: an unknown fps steps as if uncapped (75+1 gives 30, 75-1 gives 240),
  // anti_aliasing 3 steps as 0, and anisotropic 3 steps as 1. String rows match
  // case-insensitively, store the canonical spelling and treat unknown text as a default choice.
  const StepCase cases[] = {
      {0, fsr(0), -1, fsr(5)},
      {0, fsr(5), +1, fsr(0)},
      {0, fsr(2), +1, fsr(3)},
      {1, sharp(55), +1, sharp(65)},
      {1, sharp(95), +1, sharp(100)},
      {1, sharp(100), +1, sharp(100)},
      {1, sharp(5), -1, sharp(0)},
      {2, fullscreen(true), +1, fullscreen(false)},
      {2, fullscreen(false), -1, fullscreen(true)},
      {3, res(1280, 720), -1, res(3840, 2160)},
      {3, res(3840, 2160), +1, res(1280, 720)},
      {3, res(1600, 900), +1, res(1920, 1080)},
      {3, res(1920, 1200), +1, res(2560, 1440)},  // not in the table: counts as 1920 x 1080
      {3, res(1280, 800), -1, res(1600, 900)},
      {3, res(1280, 1080), +1, res(2560, 1440)},  // both sides must match
      {4, vsync(true), -1, vsync(false)},
      {5, fps(240), +1, fps(0)},
      {5, fps(0), -1, fps(240)},
      {5, fps(144), +1, fps(165)},
      {5, fps(75), +1, fps(30)},
      {5, fps(75), -1, fps(240)},
      {6, decouple(true), +1, decouple(false)},
      {7, aa(1), -1, aa(0)},
      {7, aa(8), +1, aa(0)},
      {7, aa(3), +1, aa(1)},
      {8, af(16), +1, af(1)},
      {8, af(1), -1, af(16)},
      {8, af(3), +1, af(2)},
      {9, shadow(1), +1, shadow(2)},
      {9, shadow(1), -1, shadow(2)},
      {9, shadow(2), +1, shadow(1)},
      {9, shadow(2), -1, shadow(1)},
      {9, shadow(7), -1, shadow(1)},
      {10, dist(150), +1, dist(200)},
      {10, dist(150), -1, dist(60)},
      {10, dist(500), +1, dist(60)},
      {10, dist(60), -1, dist(500)},
      {11, envmap(true), +1, envmap(false)},
      {12, glyphs("PLAYSTATION"), +1, glyphs("Auto")},
      {12, glyphs(""), +1, glyphs("Xbox")},
      {12, glyphs("xbox"), -1, glyphs("Auto")},
      {12, glyphs("Auto"), -1, glyphs("PlayStation")},
      {13, car("FAST"), +1, car("Original")},
      {13, car("Fast"), -1, car("Original")},
      {13, car("Original"), +1, car("Fast")},
      {13, car("Turbo"), -1, car("Fast")},
      {14, trig("Off"), -1, trig("Immersive")},
      {14, trig("immersive"), +1, trig("Off")},
      {14, trig("LIGHT"), +1, trig("Standard")},
      {14, trig("Rumble"), +1, trig("Off")},  // not in the table: counts as Immersive
      {14, trig("Rumble"), -1, trig("Standard")},
  };
  // expected starts as a copy of the prepared config, so comparing whole configs also proves that
  // every field the step should not touch kept its value.
  for (const StepCase& c : cases) {
    GameConfig config;
    c.before(config);
    GameConfig expected = config;
    c.after(expected);
    step_setting(config, c.row, c.step);
    // The message names the value text the row should have shown after the step.
    EXPECT_EQ(config, expected) << "row " << c.row << " step " << c.step << " to "
                                << setting_value_text(expected, c.row);
  }
}

TEST(SettingRows, StepsOfStoredExtremesStayInRangeAndRowsPastTheLastChangeNothing) {
  GameConfig config;
  config.fsr_mode = INT32_MIN;
  step_setting(config, 0, -1);
  EXPECT_EQ(config.fsr_mode, 3);  // -2147483649 taken modulo 6
  config.fsr_sharpness = INT32_MAX;
  // A step from INT32_MAX must still land on the 100 ceiling.
  step_setting(config, 1, +1);
  EXPECT_EQ(config.fsr_sharpness, 100);

  GameConfig untouched;
  GameConfig stepped = untouched;
  // Rows 15 and 1000 both lie past the last row, in either direction, and leave every field as it
  // was.
  step_setting(stepped, 15, +1);
  step_setting(stepped, 1000, -1);
  EXPECT_EQ(stepped, untouched);
}

}  // namespace
}  // namespace vellomar
