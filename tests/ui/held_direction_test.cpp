/*
 * Tests the held-direction repeat of gamepad navigation and the helpers that turn d-pad and axis
 * input into GamepadState. Each scenario runs its frames through one GamepadState: it sets the
 * d-pad and stick values, then calls step_held_direction at a time relative to a shared start, so
 * the held direction, repeating flag and repeat_since left by one frame carry into the next. The
 * expected timings show an action at once, another after 340 ms, then one every 120 ms, each delay
 * counted from the frame that last acted.
 */
#include "ui/held_direction.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace vellomar {
namespace {

using std::chrono::milliseconds;

// One frame: the time since the start, the positions the events left, the action expected.
struct Frame {
  // Milliseconds after the shared start, not after the previous frame; one scenario makes it go
  // backwards.
  int ms;
  // Each d-pad axis is -1, 0 or 1; dpad_y at 1 gives Down and -1 gives Up.
  int8_t dpad_x;
  int8_t dpad_y;
  // Stick values count only beyond 0.55 either way, and a positive stick_y means up, the opposite
  // sign of dpad_y.
  float stick_x;
  float stick_y;
  // nullopt when the frame must produce no action.
  std::optional<NavAction> expected;
};

// The name only labels a failure message.
struct Scenario {
  std::string name;
  std::vector<Frame> frames;
};

// Lets the tables say "no action" in the same width as the NavAction entries.
constexpr std::optional<NavAction> kNone = std::nullopt;

TEST(StepHeldDirection, ActsAtOnceThenAfter340MsThenEvery120Ms) {
  // Tracing the first scenario: 0 ms acts; 339 is short of the 340 ms first delay; 340 acts; the
  // next steps fall due at 460, 580 and 700 ms, so 459 and 701 give nothing. In the late-frame
  // scenario the step at 400 sets the next one to 520, not 460.
  const Scenario scenarios[] = {
      {"d-pad down held",
       {{0, 0, 1, 0, 0, NavAction::Down},
        {33, 0, 1, 0, 0, kNone},
        {339, 0, 1, 0, 0, kNone},
        {340, 0, 1, 0, 0, NavAction::Down},
        {459, 0, 1, 0, 0, kNone},
        {460, 0, 1, 0, 0, NavAction::Down},
        {580, 0, 1, 0, 0, NavAction::Down},
        {700, 0, 1, 0, 0, NavAction::Down},
        {701, 0, 1, 0, 0, kNone}}},
      {"a late frame measures the next delay from itself",
       {{0, 0, 1, 0, 0, NavAction::Down},
        {400, 0, 1, 0, 0, NavAction::Down},
        {519, 0, 1, 0, 0, kNone},
        {520, 0, 1, 0, 0, NavAction::Down}}},
      {"a change of direction restarts with an immediate action",
       {{0, 0, 1, 0, 0, NavAction::Down},
        {340, 0, 1, 0, 0, NavAction::Down},
        {400, 1, 0, 0, 0, NavAction::Right},
        {520, 1, 0, 0, 0, kNone},
        {739, 1, 0, 0, 0, kNone},
        {740, 1, 0, 0, 0, NavAction::Right},
        {860, 1, 0, 0, 0, NavAction::Right}}},
      {"letting go returns to idle and the same direction acts at once again",
       {{0, -1, 0, 0, 0, NavAction::Left},
        {50, 0, 0, 0, 0, kNone},
        {100, -1, 0, 0, 0, NavAction::Left},
        {439, -1, 0, 0, 0, kNone},
        {440, -1, 0, 0, 0, NavAction::Left}}},
      {"a diagonal moves vertically, and adding or dropping an axis restarts",
       {{0, 0, 0, 0.9f, 0.9f, NavAction::Up},
        {100, 0, 0, 0.0f, 0.9f, NavAction::Up},
        {200, 0, 0, 0.9f, 0.9f, NavAction::Up},
        {300, 0, 0, 0.9f, -0.9f, NavAction::Down},
        {400, 0, 0, -0.9f, 0.0f, NavAction::Left}}},
      {"the stick counts only beyond 0.55",
       {{0, 0, 0, 0.55f, -0.55f, kNone},
        {10, 0, 0, -0.55f, 0.55f, kNone},
        {20, 0, 0, 0.56f, 0.0f, NavAction::Right},
        {30, 0, 0, 0.0f, 0.0f, kNone},
        {40, 0, 0, 0.0f, -0.56f, NavAction::Down}}},
      {"the d-pad wins over the stick on each axis separately",
       {{0, -1, 0, 0.9f, 0.0f, NavAction::Left},
        {10, -1, 0, 0.9f, -0.9f, NavAction::Down},
        {20, 0, -1, 0.9f, -0.9f, NavAction::Up}}},
      {"a clock that reads earlier counts as no time passed",
       {{1000, 0, 1, 0, 0, NavAction::Down},
        {0, 0, 1, 0, 0, kNone},
        {1339, 0, 1, 0, 0, kNone},
        {1340, 0, 1, 0, 0, NavAction::Down}}},
  };
  // Every frame time is an offset from this one instant.
  const platform::MonotonicInstant start{std::chrono::hours(1)};
  for (const Scenario& scenario : scenarios) {
    // A fresh GamepadState for each scenario keeps one scenario's repeat state out of the next.
    GamepadState pad;
    pad.repeat_since = start;
    for (const Frame& frame : scenario.frames) {
      pad.dpad_x = frame.dpad_x;
      pad.dpad_y = frame.dpad_y;
      pad.stick_x = frame.stick_x;
      pad.stick_y = frame.stick_y;
      EXPECT_EQ(step_held_direction(pad, start + milliseconds(frame.ms)), frame.expected)
          << scenario.name << ", frame at " << frame.ms << " ms";
    }
  }
}

// After a repeat has begun, a neutral frame must clear held_x, held_y and repeating, so the next
// press acts at once.
TEST(StepHeldDirection, NeutralClearsTheRepeatState) {
  GamepadState pad;
  pad.dpad_y = 1;
  const platform::MonotonicInstant start{};
  ASSERT_EQ(step_held_direction(pad, start), NavAction::Down);
  ASSERT_EQ(step_held_direction(pad, start + milliseconds(340)), NavAction::Down);
  // 340 ms after the first action the first delay has passed, and the state now counts as
  // repeating.
  EXPECT_TRUE(pad.repeating);
  pad.dpad_y = 0;
  EXPECT_EQ(step_held_direction(pad, start + milliseconds(400)), kNone);
  EXPECT_EQ(pad.held_x, 0);
  EXPECT_EQ(pad.held_y, 0);
  EXPECT_FALSE(pad.repeating);
}

// The axis has to exceed 0.5 in size to count: exactly 0.5 stays 0, while 0.51 gives 1 on x and -1
// on y, because positive axis values mean up.
TEST(DpadFromAxis, HalfwayExactlyIsStillTheMiddle) {
  struct Case {
    float value;
    int8_t x;
    int8_t y;  // positive axis values mean up, which is -1
  };
  const Case cases[] = {
      {0.0f, 0, 0},    {0.5f, 0, 0},  {-0.5f, 0, 0},  {0.51f, 1, -1},
      {-0.51f, -1, 1}, {1.0f, 1, -1}, {-1.0f, -1, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dpad_x_from_axis(c.value), c.x) << c.value;
    EXPECT_EQ(dpad_y_from_axis(c.value), c.y) << c.value;
  }
}

// A release clears an axis only when that axis holds the released button's direction. For example,
// releasing Up while dpad_y is 1 (down) leaves 1, and on a diagonal only the named axis is
// cleared.
TEST(DpadButtons, AReleaseClearsOnlyTheDirectionItNames) {
  struct Case {
    int8_t dpad_x;
    int8_t dpad_y;
    DpadButton released;
    int8_t after_x;
    int8_t after_y;
  };
  const Case cases[] = {
      {0, -1, DpadButton::Up, 0, 0},   {0, 1, DpadButton::Up, 0, 1},
      {0, 1, DpadButton::Down, 0, 0},  {0, -1, DpadButton::Down, 0, -1},
      {-1, 0, DpadButton::Left, 0, 0}, {1, 0, DpadButton::Left, 1, 0},
      {1, 0, DpadButton::Right, 0, 0}, {-1, 0, DpadButton::Right, -1, 0},
      {-1, 1, DpadButton::Left, 0, 1}, {-1, 1, DpadButton::Down, -1, 0},
  };
  for (const Case& c : cases) {
    GamepadState pad;
    pad.dpad_x = c.dpad_x;
    pad.dpad_y = c.dpad_y;
    release_dpad_button(pad, c.released);
    EXPECT_EQ(pad.dpad_x, c.after_x) << int(c.dpad_x) << "," << int(c.dpad_y);
    EXPECT_EQ(pad.dpad_y, c.after_y) << int(c.dpad_x) << "," << int(c.dpad_y);
  }
}

TEST(DpadButtons, APressSetsItsAxisOverTheOppositeDirection) {
  GamepadState pad;
  // A later press on the same axis overrides an earlier one: Down then Up leaves dpad_y at -1.
  press_dpad_button(pad, DpadButton::Down);
  press_dpad_button(pad, DpadButton::Up);
  press_dpad_button(pad, DpadButton::Right);
  EXPECT_EQ(pad.dpad_y, -1);
  EXPECT_EQ(pad.dpad_x, 1);
  // The earlier down press is released last: up stays held.
  release_dpad_button(pad, DpadButton::Down);
  EXPECT_EQ(pad.dpad_y, -1);
  // Left replaces the held Right on the x axis the same way.
  press_dpad_button(pad, DpadButton::Left);
  EXPECT_EQ(pad.dpad_x, -1);
}

}  // namespace
}  // namespace vellomar
