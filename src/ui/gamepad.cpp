/*
 * Wraps SDL's game-controller subsystem so the rest of the application sees plain GamepadEvent
 * values and a list of KnownGamepad entries. open() sets the mapping and background hints, starts
 * the subsystem and opens each pad already attached through a shared Facility. The Facility owns
 * the opened SDL handles and shuts the subsystem down when the last context holding it is
 * destroyed. gamepad_event_from_sdl translates raw SDL events for the frame's queue. next_event
 * then drains that queue: it opens pads on connection, closes them on disconnection, and filters
 * axis changes against the last value reported for each pad and axis. Contexts from with_pads have
 * no Facility and only keep their list.
 */
#include "ui/gamepad.h"

#include <SDL.h>

#include <map>
#include <utility>

#include "base/text.h"
#include "platform/gamepad_axis.h"
#include "platform/process.h"

namespace vellomar {

// SDL's game-controller subsystem while at least one context shares it, and the pads opened
// through it (an opened pad is what makes SDL report its buttons and axes).
struct GamepadContext::Facility {
  // Keyed by joystick instance id, each entry holding a single open handle that this Facility must
  // close.
  std::map<int32_t, SDL_GameController*> opened;

  // Every pad is closed before the subsystem quits, so no handle outlives the subsystem that made
  // it.
  ~Facility() {
    for (auto& [id, controller] : opened)
      SDL_GameControllerClose(controller);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  }

  // Opens the pad at a device index; its id, or nothing when SDL will not open it.
  std::optional<KnownGamepad> open_device(int device_index) {
    if (!SDL_IsGameController(device_index)) return std::nullopt;
    SDL_GameController* controller = SDL_GameControllerOpen(device_index);
    if (controller == nullptr) return std::nullopt;
    // The instance id stays the same while the pad is connected, unlike the device index, which
    // can shift as devices come and go.
    int32_t id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    // The first handle stays in the map, so each id holds exactly one open however many Connected
    // events arrive for it.
    if (auto [where, added] = opened.emplace(id, controller); !added)
      SDL_GameControllerClose(controller);  // already open: SDL counts opens
    const char* name = SDL_GameControllerName(controller);
    // A pad without a name gets an empty string rather than a null pointer.
    return KnownGamepad{id, name ? name : "", true};
  }
};

Result<GamepadContext> GamepadContext::open() {
  // The variable adds mappings to the built-in ones, but only as valid UTF-8 text.
  std::optional<std::string> extra = platform::environment_variable(SDL_HINT_GAMECONTROLLERCONFIG);
  // Invalid UTF-8 is overridden with an empty value so SDL does not read the variable's text at
  // all.
  if (extra && !is_valid_utf8(*extra)) {
    SDL_SetHintWithPriority(SDL_HINT_GAMECONTROLLERCONFIG, "", SDL_HINT_OVERRIDE);
  } else {
    // Otherwise any earlier override is cleared, so SDL falls back to its default handling of the
    // variable.
    SDL_ResetHint(SDL_HINT_GAMECONTROLLERCONFIG);
  }
  // A pad is often used with the window in the background: its events must arrive while the
  // window does not have the keyboard focus too. Read when the subsystem starts.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  // On failure no Facility exists yet, so nothing will later call SDL_QuitSubSystem without a
  // matching start.
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
    return fail(std::string("Gamepad support unavailable: ") + SDL_GetError());

  GamepadContext context;
  // The Facility is made only after the subsystem has started, so its destructor's quit pairs with
  // this start.
  context.facility_ = std::make_shared<Facility>();
  // Device indices run from 0 to SDL_NumJoysticks() - 1; joysticks that SDL cannot treat as game
  // controllers are skipped by open_device.
  for (int index = 0; index < SDL_NumJoysticks(); ++index) {
    if (std::optional<KnownGamepad> pad = context.facility_->open_device(index))
      context.pads_.push_back(std::move(*pad));
  }
  return context;
}

// With no Facility, Connected events are dropped by next_event, and Disconnected events only mark
// the list.
GamepadContext GamepadContext::with_pads(std::vector<KnownGamepad> pads) {
  GamepadContext context;
  context.pads_ = std::move(pads);
  return context;
}

// Returns the first entry with that id; the pointer points into pads_ and is invalidated when
// pads_ grows.
const KnownGamepad* GamepadContext::find(int32_t id) const {
  for (const KnownGamepad& pad : pads_)
    if (pad.id == id) return &pad;
  return nullptr;
}

// Dropped events do not end the loop: it goes on to the next queued event and returns the first
// one that survives.
std::optional<GamepadEvent> GamepadContext::next_event(std::deque<GamepadEvent>& queue) {
  while (!queue.empty()) {
    GamepadEvent event = queue.front();
    queue.pop_front();
    if (event.kind == GamepadEvent::Kind::Connected) {
      // A test context cannot open pads, so the connection is swallowed rather than reported with
      // a device index.
      if (!facility_) continue;
      std::optional<KnownGamepad> pad = facility_->open_device(event.pad);
      if (!pad) continue;
      // From here on, the event carries the instance id that later button and axis events use, not
      // the device index.
      event.pad = pad->id;
      bool known = false;
      // A pad that reconnects under a known id is refreshed in place, taking its new name and
      // connected flag, so the list keeps its first-seen order; a new pad is appended.
      for (KnownGamepad& seen : pads_) {
        if (seen.id != pad->id) continue;
        seen = *pad;
        known = true;
      }
      if (!known) pads_.push_back(std::move(*pad));
    } else if (event.kind == GamepadEvent::Kind::AxisChanged) {
      // The first change for a pad's axis creates the entry at 0, so it is filtered against a
      // resting stick.
      float& reported = reported_axes_[{event.pad, event.axis}];
      std::optional<float> value = platform::filter_axis(event.value, reported);
      // A change that filter_axis rejects is dropped, and the stored value stays as last reported.
      if (!value) continue;
      reported = *value;
      event.value = *value;
    } else if (event.kind == GamepadEvent::Kind::Disconnected) {
      // The pad's stored axis values are forgotten, so a reconnection starts filtering from 0
      // again.
      std::erase_if(reported_axes_,
                    [&](const auto& entry) { return entry.first.first == event.pad; });
      // The pad stays in the list, so find still returns it and its name after the disconnection.
      for (KnownGamepad& seen : pads_)
        if (seen.id == event.pad) seen.connected = false;
      if (facility_) {
        // The key is erased with the handle so that a later connection under the same id opens the
        // pad afresh.
        if (auto opened = facility_->opened.find(event.pad); opened != facility_->opened.end()) {
          SDL_GameControllerClose(opened->second);
          facility_->opened.erase(opened);
        }
      }
    }
    // Button events and events of kind Other pass through unchanged.
    return event;
  }
  return std::nullopt;
}

namespace {

// Only these SDL buttons have a meaning here; any other becomes Other.
GamepadButton button_from_sdl(uint8_t button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
      return GamepadButton::South;
    case SDL_CONTROLLER_BUTTON_B:
      return GamepadButton::East;
    case SDL_CONTROLLER_BUTTON_X:
      return GamepadButton::West;
    case SDL_CONTROLLER_BUTTON_Y:
      return GamepadButton::North;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
      return GamepadButton::LeftShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
      return GamepadButton::RightShoulder;
    case SDL_CONTROLLER_BUTTON_START:
      return GamepadButton::Start;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      return GamepadButton::DPadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      return GamepadButton::DPadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      return GamepadButton::DPadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      return GamepadButton::DPadRight;
    default:
      return GamepadButton::Other;
  }
}

}  // namespace

std::optional<GamepadEvent> gamepad_event_from_sdl(const SDL_Event& event) {
  GamepadEvent out;
  switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
      out.kind = GamepadEvent::Kind::Connected;
      out.pad = event.cdevice.which;  // a device index here
      return out;
    case SDL_CONTROLLERDEVICEREMOVED:
      out.kind = GamepadEvent::Kind::Disconnected;
      out.pad = event.cdevice.which;
      return out;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      out.kind = event.type == SDL_CONTROLLERBUTTONDOWN ? GamepadEvent::Kind::ButtonPressed
                                                        : GamepadEvent::Kind::ButtonReleased;
      out.pad = event.cbutton.which;
      out.button = button_from_sdl(event.cbutton.button);
      return out;
    case SDL_CONTROLLERAXISMOTION:
      out.kind = GamepadEvent::Kind::AxisChanged;
      out.pad = event.caxis.which;
      // Only the left stick's two axes are named. Its vertical axis is scaled with the vertical
      // orientation, so that positive means up.
      if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) {
        out.axis = GamepadAxis::LeftStickX;
        out.value = platform::scale_axis(event.caxis.value, platform::AxisOrientation::Horizontal);
      } else if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) {
        out.axis = GamepadAxis::LeftStickY;
        out.value = platform::scale_axis(event.caxis.value, platform::AxisOrientation::Vertical);
      } else {
        out.axis = GamepadAxis::Other;
        out.value = platform::scale_axis(event.caxis.value, platform::AxisOrientation::Horizontal);
      }
      return out;
    // These SDL events become events of kind Other that carry only the pad field.
    case SDL_CONTROLLERDEVICEREMAPPED:
    case SDL_CONTROLLERTOUCHPADDOWN:
    case SDL_CONTROLLERTOUCHPADMOTION:
    case SDL_CONTROLLERTOUCHPADUP:
    case SDL_CONTROLLERSENSORUPDATE:
      out.pad = event.cdevice.which;
      return out;
    // Events that are not game-controller events give nothing.
    default:
      return std::nullopt;
  }
}

}  // namespace vellomar
