// Controller detection: PlayStation names, the first connected pad, and the mappings that
// SDL_GAMECONTROLLERCONFIG may add.

#include <SDL.h>
#include <gtest/gtest.h>

#include "support/scoped_environment.h"
#include "ui/launcher_app.h"

namespace vellomar {
namespace {

TEST(IsPlaystationName, KnowsTheSonyPadsInAnyLetterCase) {
  const std::pair<const char*, bool> cases[] = {
      {"PS5 Controller", true},
      {"Wireless Controller (DUALSENSE)", true},
      {"DualShock 4", true},
      {"sony interactive pad", true},
      {"Generic PS4 clone", true},
      {"PlayStation Classic", true},
      {"Xbox Series X Controller", false},
      {"Steam Deck", false},
      {"", false},
  };
  for (const auto& [name, expected] : cases)
    EXPECT_EQ(is_playstation_name(name), expected) << name;
}

TEST(DetectController, TakesTheFirstConnectedPad) {
  GamepadState gamepad;
  gamepad.context = GamepadContext::with_pads(
      {{1, "Xbox Wireless Controller", false}, {2, "DualSense Wireless Controller", true}});
  detect_controller(gamepad);
  EXPECT_EQ(gamepad.pad_name, "DualSense Wireless Controller");
  EXPECT_TRUE(gamepad.is_playstation);

  // None connected: no name, the button names stay as they were.
  gamepad.context = GamepadContext::with_pads({{2, "DualSense Wireless Controller", false}});
  detect_controller(gamepad);
  EXPECT_FALSE(gamepad.pad_name);
  EXPECT_TRUE(gamepad.is_playstation);

  GamepadState without;
  without.pad_name = "stale";
  detect_controller(without);
  EXPECT_FALSE(without.pad_name);
}

TEST(GamepadContext, HandsOutTheFramesEventsAndKeepsTheKnownPadsCurrent) {
  GamepadContext context =
      GamepadContext::with_pads({{1, "Xbox Wireless Controller", true}, {2, "DualSense", true}});
  std::deque<GamepadEvent> queue = {
      {.kind = GamepadEvent::Kind::ButtonPressed, .pad = 2, .button = GamepadButton::South},
      {.kind = GamepadEvent::Kind::Disconnected, .pad = 1},
  };
  std::optional<GamepadEvent> first = context.next_event(queue);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->kind, GamepadEvent::Kind::ButtonPressed);
  EXPECT_EQ(first->button, GamepadButton::South);
  EXPECT_TRUE(context.find(1)->connected);
  std::optional<GamepadEvent> second = context.next_event(queue);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->kind, GamepadEvent::Kind::Disconnected);
  EXPECT_FALSE(context.find(1)->connected);
  EXPECT_FALSE(context.next_event(queue));

  // After the disconnection the footer follows the pad that is still there.
  GamepadState gamepad;
  gamepad.context = std::move(context);
  detect_controller(gamepad);
  EXPECT_EQ(gamepad.pad_name, "DualSense");
  EXPECT_TRUE(gamepad.is_playstation);
}

TEST(GamepadContext, AddsTheVariablesMappingsOnlyWhenTheyAreUtf8) {
  const std::string guid = "03000000fe1200001dd7000001000000";
  auto mapped = [&] {
    char* mapping = SDL_GameControllerMappingForGUID(SDL_JoystickGetGUIDFromString(guid.c_str()));
    bool found = mapping != nullptr;
    SDL_free(mapping);
    return found;
  };
#if defined(_WIN32)
  // SDL takes only the mappings of its own platform; a text that is not Unicode is a lone
  // surrogate there; the built-in pad is a DirectInput one.
  const std::string mapping = guid + ",Vellomar Test Pad,a:b0,b:b1,platform:Windows,";
  const std::string not_text = "\xED\xA0\x80";
  const char* builtin_guid = "030000004c050000c405000000000000";
#else
  const std::string mapping = guid + ",Vellomar Test Pad,a:b0,b:b1,platform:Linux,";
  const std::string not_text = "\xFF\xFE";
  const char* builtin_guid = "030000005e0400008e02000014010000";
#endif
  {
    testing::ScopedEnvironment variable("SDL_GAMECONTROLLERCONFIG", mapping + not_text);
    Result<GamepadContext> context = GamepadContext::open();
    ASSERT_TRUE(context) << context.error();
    EXPECT_FALSE(mapped());
    // The built-in database is there all the same.
    char* builtin = SDL_GameControllerMappingForGUID(SDL_JoystickGetGUIDFromString(builtin_guid));
    EXPECT_NE(builtin, nullptr);
    SDL_free(builtin);
  }
  {
    testing::ScopedEnvironment variable("SDL_GAMECONTROLLERCONFIG", mapping);
    Result<GamepadContext> context = GamepadContext::open();
    ASSERT_TRUE(context) << context.error();
    EXPECT_TRUE(mapped());
  }
}

}  // namespace
}  // namespace vellomar
