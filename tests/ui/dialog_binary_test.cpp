// The real launcher's dialogs on a virtual display of the test's own: the shadow that darkens
// what lies right of and below each of them (the page, or the editor under the confirmation),
// the licence-name field's fill, and typing that follows a click on an on-screen key.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/background_program.h"
#include "support/launcher_window.h"
#include "support/test_support.h"
#include "support/virtual_display.h"

namespace vellomar {
namespace {

using namespace std::chrono_literals;
using testing::BackgroundProgram;
using testing::Screenshot;
using testing::VirtualDisplay;
using testing::WindowGeometry;

constexpr uint32_t kHeaderFill = 0x101520;
constexpr uint32_t kDialogFill = 0x10141E;  // only floating windows have it
constexpr uint32_t kFieldFill = 0x0A0A0A;
constexpr uint32_t kButtonFill = 0x3C3C3C;
constexpr uint32_t kTitleFill = 0x1B1B1B;
constexpr uint32_t kHighlightedKey = 0xff8a1c;

int brightness(uint32_t pixel) {
  return static_cast<int>((pixel >> 16) & 0xFF) + static_cast<int>((pixel >> 8) & 0xFF) +
         static_cast<int>(pixel & 0xFF);
}

// The launcher with slot 3 active, holding a save (so its card has a Delete button) and a
// name; the update server refuses connections, so the start-up check ends at once.
struct DialogWindow {
  testing::TempDir dir;
  std::filesystem::path bin = dir / "bin";
  std::filesystem::path game = dir / "game";
  VirtualDisplay display;
  std::unique_ptr<BackgroundProgram> program;
  WindowGeometry window;

  DialogWindow() {
    testing::LauncherOnDisplay shown =
        testing::start_offline_launcher_with_slot_three(display, bin, game, dir.path());
    program = std::move(shown.program);
    window = shown.window;
    if (!wait_for([&](const Screenshot& shot) { return at(shot, 5, 5) == kHeaderFill; }))
      throw std::runtime_error("the window drew no frame");
    testing::focus_launcher_window(display);
  }
  ~DialogWindow() {
    if (program) program->signal_and_wait(SIGTERM, 20s);
  }

  void keys(const std::vector<std::string>& names) const { testing::press_keys(display, names); }
  void click(int x, int y) const { testing::click_in_window(display, window, x, y); }

  // The pixel at a point of the window.
  uint32_t at(const Screenshot& shot, int x, int y) const {
    return shot.pixel(window.x + x, window.y + y);
  }

  // Screenshots until `ready` holds, for up to 30 s; whether it did.
  bool wait_for(const std::function<bool(const Screenshot&)>& ready, Screenshot* last = nullptr) {
    auto deadline = std::chrono::steady_clock::now() + 30s;
    for (;;) {
      Screenshot shot = display.screenshot();
      bool done = ready(shot);
      if (last != nullptr) *last = shot;
      if (done || std::chrono::steady_clock::now() > deadline) return done;
      std::this_thread::sleep_for(100ms);
    }
  }

  // The dialog's inner right and bottom edges (window coordinates): the last pixels of its fill
  // along the row and the column through the window's centre, where the dialog stands.
  // Nothing when the fill is not there.
  std::optional<std::pair<int, int>> dialog_edges(const Screenshot& shot) const {
    int right = -1, bottom = -1;
    for (int x = window.width / 2; x < window.width; ++x)
      if (at(shot, x, window.height / 2) == kDialogFill) right = x;
    for (int y = window.height / 2; y < window.height; ++y)
      if (at(shot, window.width / 2, y) == kDialogFill) bottom = y;
    if (right < 0 || bottom < 0) return std::nullopt;
    return std::make_pair(right, bottom);
  }

  // The middle of the Delete button on PROFILES: slot 3's card alone has three buttons
  // (Rename, Duplicate, Delete), Delete the rightmost.
  std::optional<std::pair<int, int>> delete_button(const Screenshot& shot) const {
    for (int y = 0; y < window.height; ++y) {
      std::vector<int> middles;  // of each run of the buttons' fill along the row
      int length = 0;
      for (int x = 0; x <= window.width; ++x) {
        if (x < window.width && at(shot, x, y) == kButtonFill) {
          ++length;
          continue;
        }
        if (length >= 30) middles.push_back(x - length / 2);
        length = 0;
      }
      if (middles.size() == 3) return std::make_pair(middles.back(), y);
    }
    return std::nullopt;
  }

  // A point on the highlighted on-screen key: the middle of a block of its orange, 12 by 28
  // points (the strip left of its caption), unlike the thin outline of a focused card or an
  // orange heading, below the header's orange tab.
  std::optional<std::pair<int, int>> highlighted_key(const Screenshot& shot) const {
    constexpr int kWidth = 12, kHeight = 28;
    auto filled = [&](int left, int top) {
      for (int y = top; y < top + kHeight; ++y)
        for (int x = left; x < left + kWidth; ++x)
          if (at(shot, x, y) != kHighlightedKey) return false;
      return true;
    };
    for (int y = window.height / 4; y + kHeight < window.height; ++y)
      for (int x = 0; x + kWidth < window.width; ++x)
        if (at(shot, x, y) == kHighlightedKey && filled(x, y))
          return std::make_pair(x + kWidth / 2, y + kHeight / 2);
    return std::nullopt;
  }

  // The right edge of the dialog whose title bar is the first one above the window's middle
  // (the top dialog, which stands over the middle): the end of the title bar's fill along its
  // lowest row, which the title's letters leave alone.
  std::optional<int> top_dialog_right(const Screenshot& shot) const {
    const int middle_x = window.width / 2;
    for (int y = window.height / 2; y > 0; --y) {
      if (at(shot, middle_x, y) != kTitleFill) continue;
      int x = middle_x;
      while (x + 1 < window.width && at(shot, x + 1, y) == kTitleFill)
        ++x;
      return x;
    }
    return std::nullopt;
  }

  // The place right of the dialog and the one below it are darker than without the dialog.
  void expect_shadow(const Screenshot& without, const Screenshot& with) const {
    std::optional<std::pair<int, int>> edges = dialog_edges(with);
    ASSERT_TRUE(edges);
    const auto [right, bottom] = *edges;
    // A few points past the dialog's frame (its one-point border follows its fill).
    const std::pair<int, int> places[] = {{right + 5, window.height / 2},
                                          {window.width / 2, bottom + 8}};
    for (const auto& [x, y] : places) {
      SCOPED_TRACE("at (" + std::to_string(x) + ", " + std::to_string(y) + ")");
      const int before = brightness(at(without, x, y));
      const int after = brightness(at(with, x, y));
      ASSERT_GT(before, 30);  // something there to darken
      // The shadow lets through about 62 to 70 % of the light there.
      EXPECT_LT(after, before * 80 / 100);
      EXPECT_GT(after, before * 50 / 100);
    }
  }
};

TEST(DialogsOnScreen, CastAShadowRightAndDownAndTheNameFieldIsNearBlack) {
  DialogWindow launcher;
  const WindowGeometry& window = launcher.window;
  const int middle_x = window.width / 2;

  // PLAY, once the start-up check has ended and the page stands still.
  auto page_at_rest = [&](const Screenshot& shot) {
    return shot.rgb == launcher.display.screenshot().rgb && !launcher.dialog_edges(shot);
  };
  auto dialog_shown = [&](const Screenshot& shot) {
    return launcher.dialog_edges(shot).has_value();
  };
  Screenshot play;
  ASSERT_TRUE(launcher.wait_for(page_at_rest, &play));
  // F2 opens the editor of the active slot.
  launcher.keys({"F2"});
  ASSERT_TRUE(launcher.wait_for(dialog_shown));
  std::this_thread::sleep_for(300ms);  // a frame or two more, the dialog measured and placed
  Screenshot editor = launcher.display.screenshot();
  launcher.expect_shadow(play, editor);
  // The text field: one band of its fill down the dialog's middle, a line of 20-point text high.
  int field_top = -1, field_bottom = -1;
  for (int y = 0; y < window.height; ++y) {
    if (launcher.at(editor, middle_x, y) != kFieldFill) continue;
    if (field_top < 0) field_top = y;
    field_bottom = y;
  }
  ASSERT_GE(field_top, 0) << "no text field fill in the middle of the dialog";
  EXPECT_NEAR(field_bottom - field_top + 1, 29, 6);

  // Escape closes it; E shows PROFILES, where the Delete button asks for a confirmation.
  launcher.keys({"Escape", "e"});
  Screenshot profiles;
  ASSERT_TRUE(launcher.wait_for(
      [&](const Screenshot& shot) { return page_at_rest(shot) && launcher.delete_button(shot); },
      &profiles));
  const auto [delete_x, delete_y] = *launcher.delete_button(profiles);
  launcher.click(delete_x, delete_y);
  ASSERT_TRUE(launcher.wait_for(dialog_shown));
  std::this_thread::sleep_for(300ms);
  launcher.expect_shadow(profiles, launcher.display.screenshot());
}

TEST(DialogsOnScreen, TheConfirmationOverTheEditorShadowsItAndTypingFollowsTheOnScreenKeys) {
  DialogWindow launcher;
  auto page_at_rest = [&](const Screenshot& shot) {
    return shot.rgb == launcher.display.screenshot().rgb && !launcher.dialog_edges(shot);
  };
  // PROFILES, where slot 3's card has Rename, Duplicate and Delete.
  launcher.keys({"e"});
  Screenshot profiles;
  ASSERT_TRUE(launcher.wait_for(
      [&](const Screenshot& shot) { return page_at_rest(shot) && launcher.delete_button(shot); },
      &profiles));
  const auto [delete_x, delete_y] = *launcher.delete_button(profiles);

  // F2 opens the editor of the focused slot 3 beside that card. With the caret moved to the
  // start of its name, a click on the on-screen Q, then X typed on the keyboard.
  launcher.keys({"Down", "Down", "F2"});
  Screenshot editor;
  ASSERT_TRUE(launcher.wait_for(
      [&](const Screenshot& shot) { return launcher.highlighted_key(shot).has_value(); }, &editor));
  std::this_thread::sleep_for(300ms);
  launcher.keys({"Home"});
  std::this_thread::sleep_for(300ms);
  const auto [q_x, q_y] = *launcher.highlighted_key(launcher.display.screenshot());
  launcher.click(q_x, q_y);
  std::this_thread::sleep_for(300ms);
  launcher.keys({"shift+x"});
  // Away from the keys, so that no key is drawn hovered.
  testing::xdotool(launcher.display, {"mousemove", "0", "0"});
  std::this_thread::sleep_for(300ms);
  editor = launcher.display.screenshot();
  const std::optional<std::pair<int, int>> editor_edges = launcher.dialog_edges(editor);
  ASSERT_TRUE(editor_edges);

  // The Delete button beside the editor opens the confirmation over it, whose shadow darkens
  // the editor right of it.
  launcher.click(delete_x, delete_y);
  testing::xdotool(launcher.display, {"mousemove", "0", "0"});
  Screenshot both;
  ASSERT_TRUE(launcher.wait_for(
      [&](const Screenshot& shot) {
        std::optional<int> right = launcher.top_dialog_right(shot);
        return right && *right < editor_edges->first - 40;
      },
      &both));
  std::this_thread::sleep_for(300ms);
  both = launcher.display.screenshot();
  const int right = *launcher.top_dialog_right(both);
  for (const int y : {launcher.window.height / 2, launcher.window.height / 2 + 10}) {
    const int x = right + 6;  // past the confirmation's one-point border
    SCOPED_TRACE("at (" + std::to_string(x) + ", " + std::to_string(y) + ")");
    const int before = brightness(launcher.at(editor, x, y));
    const int after = brightness(launcher.at(both, x, y));
    ASSERT_GT(before, 30);  // the editor there, to be darkened
    EXPECT_LT(after, before * 80 / 100);
    EXPECT_GT(after, before * 40 / 100);
  }

  // Escape answers the confirmation, Enter saves the name.
  launcher.keys({"Escape", "Return"});
  const std::filesystem::path slot_ini = launcher.game / "Memcard" / "Slot3" / "slot.ini";
  auto deadline = std::chrono::steady_clock::now() + 20s;
  while (testing::read_text(slot_ini).find("Kim Lee\r\n") != std::string::npos &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(100ms);
  EXPECT_EQ(testing::read_text(slot_ini), "[Slot]\r\nId=3\r\nLicenseName=Kim LeeQX\r\n");
}

}  // namespace
}  // namespace vellomar
