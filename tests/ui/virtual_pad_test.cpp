// Gamepad navigation through the real facility: SDL virtual game controllers (no device node
// needed) press buttons and move sticks, SDL's own event queue carries them, and the window's
// state follows. A hidden window without keyboard focus stands for a launcher in the
// background.

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <string>

#include "app_fixture.h"
#include "ui/gamepad.h"
#include "ui/launcher_app.h"
#include "ui/navigation.h"
#include "ui/window_texts.h"

namespace vellomar {
namespace {

using std::chrono::milliseconds;

// A game controller that exists only inside SDL, its buttons and axes numbered as SDL's
// standard pad numbers them. (A name with "Xbox" in it would make SDL apply its own Xbox
// layout instead, so the tests use other names.)
class VirtualPad {
 public:
  explicit VirtualPad(const char* name) {
    SDL_VirtualJoystickDesc desc;
    std::memset(&desc, 0, sizeof desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = name;
    int index = SDL_JoystickAttachVirtualEx(&desc);
    EXPECT_GE(index, 0) << SDL_GetError();
    joystick_ = SDL_JoystickOpen(index);
    EXPECT_NE(joystick_, nullptr) << SDL_GetError();
  }
  // Unplugs it.
  ~VirtualPad() { unplug(); }
  VirtualPad(const VirtualPad&) = delete;
  VirtualPad& operator=(const VirtualPad&) = delete;

  void press(SDL_GameControllerButton button) {
    SDL_JoystickSetVirtualButton(joystick_, button, SDL_PRESSED);
  }
  void release(SDL_GameControllerButton button) {
    SDL_JoystickSetVirtualButton(joystick_, button, SDL_RELEASED);
  }
  void move(SDL_GameControllerAxis axis, int16_t value) {
    SDL_JoystickSetVirtualAxis(joystick_, axis, value);
  }
  // Lets SDL take the pad's state now, so a later change in the same frame is an event of its own.
  void sync() { SDL_JoystickUpdate(); }

 private:
  void unplug() {
    if (joystick_ == nullptr) return;
    SDL_JoystickID id = SDL_JoystickInstanceID(joystick_);
    for (int index = 0; index < SDL_NumJoysticks(); ++index) {
      if (SDL_JoystickGetDeviceInstanceID(index) == id) SDL_JoystickDetachVirtual(index);
    }
    SDL_JoystickClose(joystick_);
    joystick_ = nullptr;
  }

  SDL_Joystick* joystick_ = nullptr;
};

// SDL with a hidden window that never gets the keyboard focus, and a window state whose
// gamepad context is SDL's, at an instant the test sets.
class VirtualPadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    window_ = SDL_CreateWindow("background", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window_, nullptr) << SDL_GetError();
    ASSERT_EQ(SDL_GetKeyboardFocus(), nullptr);
    app_.emplace(fixture_.create());
    ASSERT_TRUE(app_->gamepad.context) << "the facility did not open";
    FrameContext frame;
    app_->apply_worker_message(CheckDone{fail("offline")}, frame);
    app_->monotonic_clock = [this] { return now_; };
  }
  void TearDown() override {
    app_.reset();
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  // One frame's navigation: SDL's queue drained as the runner does, then the actions gathered
  // and applied. Gives the actions.
  NavActions frame() {
    FrameContext frame;
    SDL_PumpEvents();
    SDL_Event event;
    while (SDL_PollEvent(&event) == 1) {
      if (std::optional<GamepadEvent> pad = gamepad_event_from_sdl(event))
        frame.gamepad_events.push_back(*pad);
    }
    NavActions actions = gather_navigation_actions(*app_, frame);
    apply_navigation_actions(*app_, actions, frame);
    return actions;
  }
  std::string hints() const {
    return hint_line_text(app_->gamepad.pad_name, app_->gamepad.is_playstation);
  }
  void advance(milliseconds time) { now_ += time; }

  testing::AppFixture fixture_;
  SDL_Window* window_ = nullptr;
  std::optional<LauncherApp> app_;
  platform::MonotonicInstant now_{std::chrono::hours(2)};
};

TEST_F(VirtualPadTest, ButtonsAndSticksDriveTheWindowInTheBackground) {
  VirtualPad pad("Couch Test Gamepad Deluxe");
  EXPECT_EQ(frame(), NavActions{});
  EXPECT_EQ(hints(),
            "Pad: Couch Test Gamepad Del  |  [A] Select  [B] Back  [X] Edit/Action  [Y] Play  "
            "[LB/RB] Tabs");

  pad.press(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
  pad.press(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);  // still held: no second press
  EXPECT_EQ(frame(), NavActions{NavAction::NextTab});
  EXPECT_EQ(app_->tab, Tab::PROFILES);

  // The d-pad: one step at once, then the repeat; a release in between stops it.
  pad.press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  EXPECT_EQ(frame(), NavActions{NavAction::Down});
  advance(milliseconds(200));
  EXPECT_EQ(frame(), NavActions{});
  advance(milliseconds(140));
  EXPECT_EQ(frame(), NavActions{NavAction::Down});
  pad.release(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  advance(milliseconds(120));
  EXPECT_EQ(frame(), NavActions{});
  EXPECT_EQ(app_->focus, 2u);

  // The stick: pushed up (SDL's negative) past the threshold, then resting a little off the
  // middle, which the dead zone turns into the middle.
  pad.move(SDL_CONTROLLER_AXIS_LEFTY, -30000);
  EXPECT_EQ(frame(), NavActions{NavAction::Up});
  EXPECT_GT(app_->gamepad.stick_y, 0.9f);
  pad.move(SDL_CONTROLLER_AXIS_LEFTY, 3000);
  EXPECT_EQ(frame(), NavActions{});
  EXPECT_EQ(app_->gamepad.stick_y, 0.0f);
  pad.move(SDL_CONTROLLER_AXIS_LEFTX, 32767);
  EXPECT_EQ(frame(), NavActions{NavAction::Right});  // nothing to step on PROFILES
  pad.move(SDL_CONTROLLER_AXIS_LEFTX, 0);
  EXPECT_EQ(app_->focus, 1u);

  // Face buttons, with the page's own rows: Back to PLAY, then the slot row steps.
  pad.press(SDL_CONTROLLER_BUTTON_B);
  EXPECT_EQ(frame(), NavActions{NavAction::Back});
  EXPECT_EQ(app_->tab, Tab::PLAY);
  pad.release(SDL_CONTROLLER_BUTTON_B);
  pad.press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  pad.sync();
  pad.release(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  EXPECT_EQ(frame(), NavActions{});  // pressed and released within one frame
  pad.press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  EXPECT_EQ(frame(), NavActions{NavAction::Down});
  pad.release(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  pad.press(SDL_CONTROLLER_BUTTON_A);
  EXPECT_EQ(frame(), NavActions{NavAction::Select});
  EXPECT_EQ(app_->game_config.save_slot, 2u);
  EXPECT_EQ(load_game_config(fixture_.game).save_slot, 2u);

  // X opens the editor; there the d-pad walks the keys and Start saves.
  pad.press(SDL_CONTROLLER_BUTTON_X);
  EXPECT_EQ(frame(), NavActions{NavAction::Edit});
  EXPECT_TRUE(app_->name_editor.open);
  pad.release(SDL_CONTROLLER_BUTTON_A);
  frame();
  pad.press(SDL_CONTROLLER_BUTTON_A);
  EXPECT_EQ(frame(), NavActions{NavAction::Select});
  EXPECT_EQ(app_->name_editor.buffer, "Q");
  pad.press(SDL_CONTROLLER_BUTTON_START);
  EXPECT_EQ(frame(), NavActions{NavAction::Start});
  EXPECT_FALSE(app_->name_editor.open);
  EXPECT_EQ(app_->slots[1].license_name, "Q");
}

TEST_F(VirtualPadTest, TheFooterFollowsThePadInUseAndForgetsTheLastOneUnplugged) {
  std::optional<VirtualPad> generic(std::in_place, "Couch Test Gamepad Deluxe");
  std::optional<VirtualPad> sony(std::in_place, "DualSense Wireless Controller");
  frame();
  // The last pad to connect names itself.
  EXPECT_EQ(app_->gamepad.pad_name, "DualSense Wireless Controller");
  EXPECT_TRUE(app_->gamepad.is_playstation);

  generic->press(SDL_CONTROLLER_BUTTON_GUIDE);  // any button, mapped to an action or not
  frame();
  EXPECT_EQ(hints(),
            "Pad: Couch Test Gamepad Del  |  [A] Select  [B] Back  [X] Edit/Action  [Y] Play  "
            "[LB/RB] Tabs");
  sony->press(SDL_CONTROLLER_BUTTON_Y);
  EXPECT_EQ(frame(), NavActions{NavAction::Play});
  EXPECT_EQ(hints(),
            "Pad: DualSense Wireless Con  |  [Cross] Select  [Circle] Back  [Square] Edit/Action  "
            "[Triangle] Play  [L1/R1] Tabs");

  // Unplugging the pad in use hands the footer to the first one still connected.
  sony.reset();
  frame();
  EXPECT_EQ(app_->gamepad.pad_name, "Couch Test Gamepad Deluxe");
  EXPECT_FALSE(app_->gamepad.is_playstation);
  sony.emplace("DualSense Wireless Controller");
  frame();
  generic.reset();
  frame();
  EXPECT_EQ(app_->gamepad.pad_name, "DualSense Wireless Controller");
  EXPECT_TRUE(app_->gamepad.is_playstation);

  // The last one gone: no pad name, and the button names stay as they were.
  sony.reset();
  frame();
  EXPECT_EQ(app_->gamepad.pad_name, std::nullopt);
  EXPECT_TRUE(app_->gamepad.is_playstation);
  EXPECT_EQ(hints(),
            "[Cross] Select  [Circle] Back  [Square] Edit/Action  [Triangle] Play  [L1/R1] Tabs");
}

}  // namespace
}  // namespace vellomar
