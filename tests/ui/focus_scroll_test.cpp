// The scrolling lists of SETTINGS and PROFILES in headless frames: a row the keyboard or the
// gamepad focuses is scrolled into sight, and the wheel's scrolling is left alone.

#include <gtest/gtest.h>

#include <initializer_list>

#include "app_fixture.h"
#include "page_window.h"
#include "ui/navigation.h"

namespace vellomar {
namespace {

using testing::AppFixture;
using testing::PageWindow;
using testing::rgb;
using testing::ScreenProbe;

constexpr unsigned kFocusedCardFill = 0x212c40;
constexpr unsigned kHeaderFill = 0x101520;
constexpr unsigned kFooterFill = 0x0E121C;

// One frame in which these keys were pressed.
void frame_with_keys(LauncherApp& app, std::initializer_list<Key> keys) {
  FrameContext frame;
  frame.key_presses = keys;
  ImGui::NewFrame();
  app.update_frame(frame);
  ImGui::Render();
}

// Where the focused card lies against the part of the page between header and footer; empty
// when it lies wholly inside, else what is wrong.
std::string focused_card_out_of_sight(ImVec2 window_size) {
  ScreenProbe probe;
  std::optional<ImRect> header = probe.fill_box(rgb(kHeaderFill), 0, window_size.y / 2);
  std::optional<ImRect> footer = probe.fill_box(rgb(kFooterFill), window_size.y / 2, window_size.y);
  if (!header || !footer) return "no header or footer drawn";
  std::optional<ImRect> card = probe.fill_box(rgb(kFocusedCardFill), 0, window_size.y * 2);
  if (!card) return "the focused card is not drawn at all";
  if (card->Min.y < header->Max.y || card->Max.y > footer->Min.y)
    return "the focused card spans " + std::to_string(card->Min.y) + ".." +
           std::to_string(card->Max.y) + ", the page shows " + std::to_string(header->Max.y) +
           ".." + std::to_string(footer->Min.y);
  return "";
}

struct ScrollingList {
  const char* name;
  Tab tab;
  ImVec2 window_size;
};

// SETTINGS at the window's first size, where its last rows lie below the footer. The eight
// PROFILES cards still fit the smallest window (840 x 560) with a few points to spare, so its
// list is tried in a window shorter than that.
const ScrollingList kLists[] = {
    {"SETTINGS at 1020 x 680", Tab::SETTINGS, {1020, 680}},
    {"PROFILES at 840 x 480", Tab::PROFILES, {840, 480}},
};

// The list's page, idle, settled in a window of the list's size.
struct ListOnScreen {
  AppFixture fixture;
  LauncherApp app;
  PageWindow window;

  explicit ListOnScreen(const ScrollingList& list)
      : app(fixture.create()), window(list.window_size) {
    app.busy = false;
    app.tab = list.tab;
    window.settle(app);
  }
};

TEST(FocusScroll, EveryRowTheKeysFocusIsScrolledIntoSightOnTheWayDownAndBackUp) {
  for (const ScrollingList& list : kLists) {
    SCOPED_TRACE(list.name);
    ListOnScreen screen(list);
    LauncherApp& app = screen.app;
    PageWindow& window = screen.window;
    const uint64_t rows = page_row_count(list.tab);

    bool some_row_started_out_of_sight = false;
    for (uint64_t row = 1; row <= rows; ++row) {
      frame_with_keys(app, {Key::ArrowDown});
      some_row_started_out_of_sight =
          some_row_started_out_of_sight || !focused_card_out_of_sight(list.window_size).empty();
      window.frame(app);  // the scroll asked for shows from the next frame on
      ASSERT_EQ(app.focus, row % rows);
      EXPECT_EQ(focused_card_out_of_sight(list.window_size), "") << "row " << app.focus;
    }
    // Otherwise the list did not need scrolling and shows nothing.
    EXPECT_TRUE(some_row_started_out_of_sight);

    // Up from the first row jumps to the last one; then one row at a time upwards.
    for (uint64_t step = 0; step < 3; ++step) {
      frame_with_keys(app, {Key::ArrowUp});
      window.frame(app);
      EXPECT_EQ(focused_card_out_of_sight(list.window_size), "") << "row " << app.focus;
    }
    EXPECT_EQ(app.focus, rows - 3);
  }
}

TEST(FocusScroll, TheWheelScrollsTheListAwayFromTheFocusAndTheNextStepBringsItBack) {
  for (const ScrollingList& list : kLists) {
    SCOPED_TRACE(list.name);
    ListOnScreen screen(list);
    LauncherApp& app = screen.app;
    PageWindow& window = screen.window;
    ASSERT_EQ(focused_card_out_of_sight(list.window_size), "");

    // Down the list with the wheel, over its middle: the first row leaves the page and stays
    // away while frames go by.
    window.scroll(app, {list.window_size.x / 2, list.window_size.y / 2}, -10);
    for (int i = 0; i < 5; ++i)
      window.frame(app);
    EXPECT_NE(focused_card_out_of_sight(list.window_size), "");
    EXPECT_EQ(app.focus, 0u);

    // A tab away and back (Q, E) focuses the first row again and shows it.
    frame_with_keys(app, {Key::E});
    frame_with_keys(app, {Key::Q});
    window.frame(app);
    EXPECT_EQ(app.tab, list.tab);
    EXPECT_EQ(focused_card_out_of_sight(list.window_size), "");

    window.scroll(app, {list.window_size.x / 2, list.window_size.y / 2}, -10);
    EXPECT_NE(focused_card_out_of_sight(list.window_size), "");
    frame_with_keys(app, {Key::ArrowDown});
    window.frame(app);
    EXPECT_EQ(app.focus, 1u);
    EXPECT_EQ(focused_card_out_of_sight(list.window_size), "");
  }
}

}  // namespace
}  // namespace vellomar
