#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "platform/monotonic_clock.h"
#include "ui/launcher_app.h"
#include "ui/nav_action.h"

namespace vellomar {

// A direction on the two axes, each -1, 0 or 1; y is -1 for up and 1 for down.
struct Direction {
  int8_t x = 0;
  int8_t y = 0;
  friend bool operator==(Direction, Direction) = default;
};

// A d-pad that reports axes (positive right and up) as d-pad positions. Exactly 0.5 is still
// the middle.
int8_t dpad_x_from_axis(float value);
int8_t dpad_y_from_axis(float value);

// The four d-pad buttons. A press sets its axis; a release clears the axis only while it still
// points the released way, so releasing up while down is held keeps down.
enum class DpadButton : uint8_t { Up, Down, Left, Right };
void press_dpad_button(GamepadState& pad, DpadButton button);
void release_dpad_button(GamepadState& pad, DpadButton button);

// The direction now held: on each axis the d-pad wins over the left stick, and the stick counts
// only beyond 0.55 of its travel.
Direction held_direction(const GamepadState& pad);

// The repeat of a held direction after its first delay.
inline constexpr std::chrono::milliseconds kRepeatInterval{120};

// Advances the held-direction repeat to the instant now: a new direction acts at once, the same
// direction again after 340 ms and then every `repeat_interval`. Returns the action to take,
// if any. Diagonals move vertically only.
std::optional<NavAction> step_held_direction(
    GamepadState& pad, platform::MonotonicInstant now,
    std::chrono::milliseconds repeat_interval = kRepeatInterval);

}  // namespace vellomar
