#pragma once

#include <deque>

#include "platform/monotonic_clock.h"
#include "ui/gamepad.h"
#include "ui/held_direction.h"
#include "ui/launcher_app.h"
#include "ui/nav_action.h"

namespace vellomar {

// Takes every gamepad event waiting in the frame's queue and applies it to the gamepad state
// (positions, the pad the footer names), then samples the held direction once at the instant
// now, repeating it every `repeat_interval` once past the first delay. Returns the frame's
// gamepad actions: button actions in event order, then at most one direction. Without a
// gamepad context nothing is read and nothing is returned.
NavActions gather_gamepad_actions(GamepadState& gamepad, std::deque<GamepadEvent>& events,
                                  platform::MonotonicInstant now,
                                  std::chrono::milliseconds repeat_interval = kRepeatInterval);

}  // namespace vellomar
