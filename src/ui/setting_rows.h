#pragma once

// The fifteen rows of the SETTINGS page: what each row is called, how its value reads, and how
// a step moves the value through the row's fixed choices. Plain functions over GameConfig, so
// the page, the gamepad and the tests share one set of rules.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "config/game_config.h"

namespace vellomar {

inline constexpr size_t kSettingRowCount = 15;

// The row's label; empty for a row past the last.
std::string_view setting_label(size_t row);

// The text shown for the row's current value; empty for a row past the last.
std::string setting_value_text(const GameConfig& config, size_t row);

// Moves the row's value one step (+1 or -1) through its choices, wrapping around at both
// ends; flags invert whatever the step. A value that is not among the row's choices steps
// from the row's fallback position. Rows past the last change nothing.
void step_setting(GameConfig& config, size_t row, int32_t step);

}  // namespace vellomar
