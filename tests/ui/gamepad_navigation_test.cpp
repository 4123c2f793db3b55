/*
 * Tests gather_gamepad_actions, which drains a frame's queue of gamepad events into navigation
 * actions and updates the GamepadState it is given. That state holds the pad the footer names and
 * whether it is a PlayStation pad, the held direction and its repeat timing. Each test builds a
 * state with two pads, passes a deque of events and a time, then checks the returned actions, what
 * is left in the queue and the state's fields. Mapped buttons act in event order, and a held d-pad
 * or stick direction follows them as a single action.
 */
#include "ui/gamepad_navigation.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <string>
#include <vector>

namespace vellomar {
namespace {

using Kind = GamepadEvent::Kind;
using std::chrono::milliseconds;

// Two distinct pad ids, so each event shows which pad sent it.
constexpr int32_t kXboxPad = 3;
constexpr int32_t kPlayStationPad = 7;

// The names given here are what the footer shows, and the DualSense name is the one expected to
// set is_playstation.
GamepadState two_pads() {
  GamepadState gamepad;
  gamepad.context = GamepadContext::with_pads({
      {kXboxPad, "Xbox Series X Controller", true},
      {kPlayStationPad, "Sony DualSense Wireless Controller", true},
  });
  return gamepad;
}

// Builds an event with designated initializers; the fields not named keep their defaults.
GamepadEvent press(int32_t pad, GamepadButton button) {
  return {.kind = Kind::ButtonPressed, .pad = pad, .button = button};
}
GamepadEvent release(int32_t pad, GamepadButton button) {
  return {.kind = Kind::ButtonReleased, .pad = pad, .button = button};
}
GamepadEvent axis(int32_t pad, GamepadAxis which, float value) {
  return {.kind = Kind::AxisChanged, .pad = pad, .axis = which, .value = value};
}

TEST(GatherGamepadActions, ButtonsGiveTheirActionsInEventOrder) {
  struct Case {
    std::string name;
    std::deque<GamepadEvent> events;
    NavActions expected;
  };
  using B = GamepadButton;
  using A = NavAction;
  // Thresholds from the cases below: the stick needs more than 0.55 and a d-pad axis more than
  // 0.5. Positive stick Y gives Up, and negative d-pad Y gives Down.
  const Case cases[] = {
      {"face buttons",
       {press(kXboxPad, B::South), press(kXboxPad, B::East), press(kXboxPad, B::West),
        press(kXboxPad, B::North)},
       {A::Select, A::Back, A::Edit, A::Play}},
      {"shoulders and Start",
       {press(kXboxPad, B::RightShoulder), press(kXboxPad, B::LeftShoulder),
        press(kXboxPad, B::Start)},
       {A::NextTab, A::PrevTab, A::Start}},
      {"releases and other buttons do nothing",
       {press(kXboxPad, B::Other), release(kXboxPad, B::South), release(kXboxPad, B::Start)},
       {}},
      {"a d-pad press acts after the buttons, as the held direction",
       {press(kXboxPad, B::DPadDown), press(kXboxPad, B::South)},
       {A::Select, A::Down}},
      {"a d-pad press released in the same frame does nothing",
       {press(kXboxPad, B::DPadRight), release(kXboxPad, B::DPadRight)},
       {}},
      {"up released while down is held keeps down",
       {press(kXboxPad, B::DPadDown), release(kXboxPad, B::DPadUp)},
       {A::Down}},
      {"the left stick", {axis(kXboxPad, GamepadAxis::LeftStickY, 0.9f)}, {A::Up}},
      {"the stick at 0.55 exactly", {axis(kXboxPad, GamepadAxis::LeftStickX, 0.55f)}, {}},
      {"a d-pad axis at 0.5 exactly", {axis(kXboxPad, GamepadAxis::DPadX, 0.5f)}, {}},
      {"a d-pad axis past 0.5", {axis(kXboxPad, GamepadAxis::DPadY, -0.6f)}, {A::Down}},
      {"the d-pad wins over the stick",
       {axis(kXboxPad, GamepadAxis::LeftStickX, 0.9f), press(kXboxPad, B::DPadLeft)},
       {A::Left}},
      {"the right stick and the triggers are ignored",
       {axis(kXboxPad, GamepadAxis::Other, 1.0f)},
       {}},
  };
  for (const Case& c : cases) {
    GamepadState gamepad = two_pads();
    std::deque<GamepadEvent> events = c.events;
    // Each case starts from a fresh state at time zero, and the call must empty the queue.
    EXPECT_EQ(gather_gamepad_actions(gamepad, events, {}), c.expected) << c.name;
    EXPECT_TRUE(events.empty()) << c.name;
  }
}

// The footer follows the pad that last pressed a button.
TEST(GatherGamepadActions, TheFooterFollowsThePadThatPressedAButton) {
  GamepadState gamepad = two_pads();
  std::deque<GamepadEvent> events = {press(kPlayStationPad, GamepadButton::South)};
  gather_gamepad_actions(gamepad, events, {});
  EXPECT_EQ(gamepad.pad_name, "Sony DualSense Wireless Controller");
  EXPECT_TRUE(gamepad.is_playstation);

  // Any button counts, mapped or not; releases and axes do not.
  events = {press(kXboxPad, GamepadButton::Other)};
  gather_gamepad_actions(gamepad, events, {});
  EXPECT_EQ(gamepad.pad_name, "Xbox Series X Controller");
  EXPECT_FALSE(gamepad.is_playstation);
  // Neither a release nor an axis event moves the footer off the Xbox pad.
  events = {release(kPlayStationPad, GamepadButton::South),
            axis(kPlayStationPad, GamepadAxis::LeftStickX, 1.0f)};
  gather_gamepad_actions(gamepad, events, {});
  EXPECT_EQ(gamepad.pad_name, "Xbox Series X Controller");
}

// The queue is empty after the first call, so the later results come from the held state alone.
// Down acts at once at 5 s, nothing at +339 ms, again at +340 ms, then at +460 ms (120 ms later).
// After the release at +580 ms, nothing acts.
TEST(GatherGamepadActions, TheHeldDirectionRepeatsAcrossFrames) {
  GamepadState gamepad = two_pads();
  const platform::MonotonicInstant start{std::chrono::seconds(5)};
  std::deque<GamepadEvent> events = {press(kXboxPad, GamepadButton::DPadDown)};
  EXPECT_EQ(gather_gamepad_actions(gamepad, events, start), NavActions{NavAction::Down});
  EXPECT_EQ(gather_gamepad_actions(gamepad, events, start + milliseconds(339)), NavActions{});
  EXPECT_EQ(gather_gamepad_actions(gamepad, events, start + milliseconds(340)),
            NavActions{NavAction::Down});
  EXPECT_EQ(gather_gamepad_actions(gamepad, events, start + milliseconds(460)),
            NavActions{NavAction::Down});
  events = {release(kXboxPad, GamepadButton::DPadDown)};
  EXPECT_EQ(gather_gamepad_actions(gamepad, events, start + milliseconds(580)), NavActions{});
}

// When the pad the footer names is unplugged, the footer moves to the pad that is still connected.
TEST(GatherGamepadActions, AfterADisconnectionTheFooterFollowsTheFirstConnectedPad) {
  GamepadState gamepad = two_pads();
  std::deque<GamepadEvent> events = {press(kXboxPad, GamepadButton::South),
                                     {.kind = Kind::Disconnected, .pad = kXboxPad}};
  gather_gamepad_actions(gamepad, events, {});
  EXPECT_EQ(gamepad.pad_name, "Sony DualSense Wireless Controller");
  EXPECT_TRUE(gamepad.is_playstation);

  // The last pad unplugged: no pad name, and the button names stay as they were.
  events = {{.kind = Kind::Disconnected, .pad = kPlayStationPad}};
  gather_gamepad_actions(gamepad, events, {});
  EXPECT_EQ(gamepad.pad_name, std::nullopt);
  EXPECT_TRUE(gamepad.is_playstation);
}

// A default GamepadState has no context: nothing acts, the press stays in the queue, and dpad_y =
// 1 does not set held_y, so there is no repeat.
TEST(GatherGamepadActions, WithoutAContextNothingIsRead) {
  GamepadState gamepad;
  gamepad.dpad_y = 1;
  std::deque<GamepadEvent> events = {press(kXboxPad, GamepadButton::South)};
  EXPECT_EQ(gather_gamepad_actions(gamepad, events, {}), NavActions{});
  EXPECT_EQ(events.size(), 1u);
  EXPECT_EQ(gamepad.held_y, 0);  // no repeat either
}

}  // namespace
}  // namespace vellomar
