/*
 * Turns the frame's queued gamepad events into navigation actions and updates to the gamepad
 * state. gather_gamepad_actions drains the queue through GamepadContext::next_event, so connection
 * bookkeeping and axis filtering are done before an event reaches the switch here. D-pad buttons
 * and axes set held positions in GamepadState, while the other mapped buttons become NavActions at
 * once; the pad that last pressed a button or connected is named in the footer. After the queue is
 * empty, the held direction is stepped once, adding at most one direction action.
 */
#include "ui/gamepad_navigation.h"

#include <optional>
#include <string>

#include "ui/held_direction.h"

namespace vellomar {
namespace {

// The footer follows the pad that last pressed a button or connected.
void follow_pad(GamepadState& gamepad, const std::string& name) {
  // The PlayStation flag is derived from the same name, so the hints' name and button style always
  // change together.
  gamepad.pad_name = name;
  gamepad.is_playstation = is_playstation_name(name);
}

// D-pad buttons become held positions rather than actions, so the held-direction repeat paces them
// like the stick.
std::optional<DpadButton> dpad_button(GamepadButton button) {
  switch (button) {
    case GamepadButton::DPadUp:
      return DpadButton::Up;
    case GamepadButton::DPadDown:
      return DpadButton::Down;
    case GamepadButton::DPadLeft:
      return DpadButton::Left;
    case GamepadButton::DPadRight:
      return DpadButton::Right;
    default:
      return std::nullopt;
  }
}

// Only face buttons, shoulders and Start act directly; any other button gives nothing.
std::optional<NavAction> button_action(GamepadButton button) {
  switch (button) {
    case GamepadButton::South:
      return NavAction::Select;
    case GamepadButton::East:
      return NavAction::Back;
    case GamepadButton::West:
      return NavAction::Edit;
    case GamepadButton::North:
      return NavAction::Play;
    case GamepadButton::LeftShoulder:
      return NavAction::PrevTab;
    case GamepadButton::RightShoulder:
      return NavAction::NextTab;
    case GamepadButton::Start:
      return NavAction::Start;
    default:
      return std::nullopt;
  }
}

// Stick values are stored as reported, and held_direction applies its threshold to them later;
// d-pad axes are reduced to -1, 0 or 1 at once.
void apply_axis(GamepadState& gamepad, GamepadAxis axis, float value) {
  switch (axis) {
    case GamepadAxis::LeftStickX:
      gamepad.stick_x = value;
      break;
    case GamepadAxis::LeftStickY:
      gamepad.stick_y = value;
      break;
    case GamepadAxis::DPadX:
      gamepad.dpad_x = dpad_x_from_axis(value);
      break;
    case GamepadAxis::DPadY:
      gamepad.dpad_y = dpad_y_from_axis(value);
      break;
    case GamepadAxis::Other:
      break;  // right stick and analogue triggers
  }
}

}  // namespace

NavActions gather_gamepad_actions(GamepadState& gamepad, std::deque<GamepadEvent>& events,
                                  platform::MonotonicInstant now,
                                  std::chrono::milliseconds repeat_interval) {
  NavActions actions;
  // Without a context the queue is left untouched and the held direction is not stepped.
  if (!gamepad.context) return actions;
  bool disconnection_seen = false;
  while (std::optional<GamepadEvent> event = gamepad.context->next_event(events)) {
    // A pad the facility does not know (it never delivered a connection for it) leaves the
    // footer as it is rather than naming an empty pad.
    const KnownGamepad* pad = gamepad.context->find(event->pad);
    std::optional<std::string> name;
    if (pad != nullptr) name = pad->name;
    switch (event->kind) {
      case GamepadEvent::Kind::ButtonPressed:
        // Any press names its pad, even one of a button that maps to nothing.
        if (name) follow_pad(gamepad, *name);
        if (std::optional<DpadButton> dpad = dpad_button(event->button)) {
          press_dpad_button(gamepad, *dpad);
        } else if (std::optional<NavAction> action = button_action(event->button)) {
          actions.push_back(*action);
        }
        break;
      case GamepadEvent::Kind::ButtonReleased:
        // Only d-pad releases matter; other buttons act on the press alone.
        if (std::optional<DpadButton> dpad = dpad_button(event->button)) {
          release_dpad_button(gamepad, *dpad);
        }
        break;
      case GamepadEvent::Kind::AxisChanged:
        apply_axis(gamepad, event->axis, event->value);
        break;
      case GamepadEvent::Kind::Connected:
        if (name) follow_pad(gamepad, *name);
        break;
      case GamepadEvent::Kind::Disconnected:
        // Several disconnections in one frame lead to a single detect_controller call after the
        // queue is drained.
        disconnection_seen = true;
        break;
      case GamepadEvent::Kind::Other:
        break;
    }
  }
  if (disconnection_seen) detect_controller(gamepad);
  // This step runs even in a frame without events, so a direction held across frames keeps
  // repeating.
  if (std::optional<NavAction> direction = step_held_direction(gamepad, now, repeat_interval)) {
    actions.push_back(*direction);
  }
  return actions;
}

}  // namespace vellomar
