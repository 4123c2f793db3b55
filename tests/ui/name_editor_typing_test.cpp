// The licence-name editor opened from the keyboard: its text field takes the typing at once,
// and the navigation keys leave the typed letters alone.

#include <gtest/gtest.h>

#include <initializer_list>

#include "app_fixture.h"
#include "config/save_slots.h"
#include "page_window.h"
#include "ui/launcher_app.h"

namespace vellomar {
namespace {

using testing::AppFixture;
using testing::PageWindow;

// One frame in which these keys were pressed and these characters typed.
void frame_with_keys(LauncherApp& app, std::initializer_list<Key> keys, const char* typed = "") {
  ImGui::GetIO().AddInputCharactersUTF8(typed);
  FrameContext frame;
  frame.key_presses = keys;
  ImGui::NewFrame();
  app.update(frame);
  ImGui::Render();
}

TEST(NameEditorTyping, TheFieldTakesTheKeyboardWhenTheEditorOpens) {
  AppFixture fixture;
  LauncherApp app = fixture.create();
  FrameContext ignored;
  app.apply_worker_message(CheckDone{fail("offline")}, ignored);
  app.tab = Tab::PROFILES;
  app.focus = 2;
  PageWindow window;
  window.settle(app);

  frame_with_keys(app, {Key::F2});
  ASSERT_TRUE(app.name_editor.open);
  EXPECT_EQ(app.name_editor.slot, 3u);
  frame_with_keys(app, {});
  // Letters that are navigation keys elsewhere (Q, E, Space) are only typed here.
  frame_with_keys(app, {Key::Q, Key::E, Key::Space, Key::ArrowDown}, "Queen Ed");
  EXPECT_EQ(app.name_editor.buffer, "Queen Ed");
  EXPECT_EQ(app.tab, Tab::PROFILES);
  EXPECT_EQ(app.focus, 2u);
  EXPECT_EQ(app.name_editor.row, 1u);

  frame_with_keys(app, {Key::Enter});
  EXPECT_FALSE(app.name_editor.open);
  EXPECT_EQ(testing::read_text(slot_folder(fixture.game, 3) / "slot.ini"),
            "[Slot]\r\nId=3\r\nLicenseName=Queen Ed\r\n");
  EXPECT_EQ(app.slots[2].license_name, "Queen Ed");
}

}  // namespace
}  // namespace vellomar
