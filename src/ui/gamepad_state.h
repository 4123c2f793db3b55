#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/monotonic_clock.h"

namespace vellomar {

// Gamepad input state: the last reported stick and d-pad positions, the held-direction repeat
// and the controller the footer names.
struct GamepadState {
  std::optional<std::string> pad_name;
  platform::MonotonicInstant repeat_since{};
  float stick_x = 0.0f;
  float stick_y = 0.0f;
  int8_t held_x = 0;
  int8_t held_y = 0;
  bool is_playstation = false;
  bool repeating = false;
  int8_t dpad_x = 0;
  int8_t dpad_y = 0;
};

}  // namespace vellomar
