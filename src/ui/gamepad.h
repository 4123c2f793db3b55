#pragma once

// The gamepad facility: game controllers through SDL, with its built-in mapping database and
// the mappings of SDL_GAMECONTROLLERCONFIG. The application sees plain events and a list of
// known pads; SDL types stay in gamepad.cpp and the runner.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"

union SDL_Event;

namespace vellomar {

enum class GamepadButton : uint8_t {
  South,  // A / Cross
  East,   // B / Circle
  West,   // X / Square
  North,  // Y / Triangle
  LeftShoulder,
  RightShoulder,
  Start,
  DPadUp,
  DPadDown,
  DPadLeft,
  DPadRight,
  Other,
};

enum class GamepadAxis : uint8_t { LeftStickX, LeftStickY, DPadX, DPadY, Other };

struct GamepadEvent {
  enum class Kind : uint8_t {
    ButtonPressed,
    ButtonReleased,
    AxisChanged,
    Connected,
    Disconnected,
    Other,
  };
  Kind kind = Kind::Other;
  // The pad's id; for Connected as it arrives from the system, the device's index, which
  // GamepadContext::next_event turns into the pad's id once it has opened the pad.
  int32_t pad = -1;
  GamepadButton button = GamepadButton::Other;
  GamepadAxis axis = GamepadAxis::Other;
  float value = 0;  // axes: -1..1, positive right and up
};

// A pad the facility has seen, in the order it first saw them.
struct KnownGamepad {
  int32_t id = -1;
  std::string name;  // its mapping's name, else the system's
  bool connected = false;
};

// The connection to the gamepad facility. Open while the object lives.
class GamepadContext {
 public:
  // Starts the facility and opens the pads already plugged in. Mappings from
  // SDL_GAMECONTROLLERCONFIG are added when it is set and valid UTF-8, else it is ignored.
  static Result<GamepadContext> open();
  // A context that talks to no facility, holding the given pads; for tests.
  static GamepadContext with_pads(std::vector<KnownGamepad> pads);

  // Takes the next event from the frame's queue, keeping `pads` current on connections and
  // disconnections; nothing when the queue is empty. Axis values within the dead zone come
  // out as 0, and an axis change too small to matter is dropped (platform/gamepad_axis.h).
  std::optional<GamepadEvent> next_event(std::deque<GamepadEvent>& queue);

  const KnownGamepad* find(int32_t id) const;
  const std::vector<KnownGamepad>& pads() const { return pads_; }

 private:
  struct Facility;

  std::shared_ptr<Facility> facility_;  // absent in a test context
  std::vector<KnownGamepad> pads_;
  // The value last reported for each pad's axis, against which small changes are dropped.
  std::map<std::pair<int32_t, GamepadAxis>, float> reported_axes_;
};

// The event an SDL event stands for, when it is a game-controller event.
std::optional<GamepadEvent> gamepad_event_from_sdl(const SDL_Event& event);

}  // namespace vellomar
