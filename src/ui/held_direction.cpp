/*
 * Turns the d-pad and left-stick positions in GamepadState into one held direction and paces the
 * navigation actions it produces. The press and release functions set dpad_x and dpad_y to -1, 0
 * or 1, and the axis converters return those values for the caller to store. held_direction
 * combines these with the stick. step_held_direction keeps held_x, held_y, repeat_since and
 * repeating between calls, which is the memory the repeat needs from frame to frame.
 */
#include "ui/held_direction.h"

#include <chrono>

namespace vellomar {
namespace {

using std::chrono::milliseconds;

// The comparison is strict: a stick at 0.55 gives 0, and one at 0.56 gives 1.
constexpr float kStickThreshold = 0.55f;
constexpr float kDpadAxisThreshold = 0.5f;
constexpr milliseconds kFirstRepeatDelay{340};

int8_t stick_direction(float value) {
  if (value > kStickThreshold) return 1;
  if (value < -kStickThreshold) return -1;
  return 0;
}

// The vertical axis is checked first, so a diagonal {1, 1} acts as Down.
NavAction action_for(Direction direction) {
  if (direction.y < 0) return NavAction::Up;
  if (direction.y > 0) return NavAction::Down;
  return direction.x < 0 ? NavAction::Left : NavAction::Right;
}

}  // namespace

int8_t dpad_x_from_axis(float value) {
  if (value < -kDpadAxisThreshold) return -1;
  if (value > kDpadAxisThreshold) return 1;
  return 0;
}

// The sign flips because the axis is positive up while Direction is positive down: 0.8 gives -1
// (up).
int8_t dpad_y_from_axis(float value) {
  if (value > kDpadAxisThreshold) return -1;
  if (value < -kDpadAxisThreshold) return 1;
  return 0;
}

void press_dpad_button(GamepadState& pad, DpadButton button) {
  switch (button) {
    case DpadButton::Up:
      pad.dpad_y = -1;
      break;
    case DpadButton::Down:
      pad.dpad_y = 1;
      break;
    case DpadButton::Left:
      pad.dpad_x = -1;
      break;
    case DpadButton::Right:
      pad.dpad_x = 1;
      break;
  }
}

void release_dpad_button(GamepadState& pad, DpadButton button) {
  switch (button) {
    case DpadButton::Up:
      if (pad.dpad_y < 0) pad.dpad_y = 0;
      break;
    case DpadButton::Down:
      if (pad.dpad_y > 0) pad.dpad_y = 0;
      break;
    case DpadButton::Left:
      if (pad.dpad_x < 0) pad.dpad_x = 0;
      break;
    case DpadButton::Right:
      if (pad.dpad_x > 0) pad.dpad_x = 0;
      break;
  }
}

Direction held_direction(const GamepadState& pad) {
  Direction direction;
  // Each axis is chosen on its own: with dpad_y at -1 and stick_x at 0.7, the result is {1, -1}.
  direction.x = pad.dpad_x != 0 ? pad.dpad_x : stick_direction(pad.stick_x);
  // The stick's positive vertical is up, the held direction's positive is down.
  direction.y = pad.dpad_y != 0 ? pad.dpad_y : static_cast<int8_t>(-stick_direction(pad.stick_y));
  return direction;
}

std::optional<NavAction> step_held_direction(GamepadState& pad, platform::MonotonicInstant now,
                                             milliseconds repeat_interval) {
  Direction direction = held_direction(pad);
  // Letting go clears the memory, so the next hold acts at once, even in the same direction.
  if (direction == Direction{}) {
    pad.held_x = 0;
    pad.held_y = 0;
    pad.repeating = false;
    return std::nullopt;
  }
  // Switching straight from one direction to another, without passing through the centre, also
  // acts at once and restarts the first delay.
  if (direction != Direction{pad.held_x, pad.held_y}) {
    pad.held_x = direction.x;
    pad.held_y = direction.y;
    pad.repeat_since = now;
    pad.repeating = false;
    return action_for(direction);
  }
  // For a hold starting at 0 ms, the first action is at 0, the next at the first call at or after
  // 340 ms, and the ones after that 120 ms past each previous acting call.
  milliseconds delay = pad.repeating ? repeat_interval : kFirstRepeatDelay;
  // A clock that reads earlier than the last action counts as no time passed.
  auto elapsed =
      now > pad.repeat_since ? now - pad.repeat_since : platform::MonotonicInstant::duration{};
  if (elapsed < delay) return std::nullopt;
  // The next wait is measured from this call, not from when the action was due.
  pad.repeat_since = now;
  pad.repeating = true;
  return action_for(direction);
}

}  // namespace vellomar
