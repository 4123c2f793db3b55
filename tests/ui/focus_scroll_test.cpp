// The scrolling lists of SETTINGS and PROFILES in headless frames: a row the keyboard or the
// gamepad focuses is scrolled into sight, the wheel's scrolling is left alone, a resize keeps
// the focused row in sight, and no key changes a row the player cannot see.

#include <imgui_internal.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>

#include "app_fixture.h"
#include "page_window.h"
#include "support/test_support.h"
#include "ui/navigation.h"
#include "ui/setting_rows.h"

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

// Shrinking the window moves the list's bottom edge up; the focused row stays in sight.
TEST(FocusScroll, AResizeKeepsTheFocusedRowInSight) {
  struct Resize {
    const char* name;
    ScrollingList list;
    uint64_t row;  // focused by Down presses from the first row
    ImVec2 to;
  };
  const Resize resizes[] = {
      // Row 9 shows without scrolling at the first size and lies below the footer after.
      {"SETTINGS row 9 to 840 x 560", kLists[0], 9, {840, 560}},
      // The last row, scrolled to the list's bottom edge.
      {"SETTINGS row 14 to 840 x 560", kLists[0], 14, {840, 560}},
      {"PROFILES row 7 to 840 x 400", kLists[1], 7, {840, 400}},
      // Narrower: the description above the list wraps onto more lines.
      {"PROFILES row 7 to 600 x 440", kLists[1], 7, {600, 440}},
  };
  for (const Resize& resize : resizes) {
    SCOPED_TRACE(resize.name);
    ListOnScreen screen(resize.list);
    for (uint64_t step = 0; step < resize.row; ++step)
      frame_with_keys(screen.app, {Key::ArrowDown});
    screen.window.settle(screen.app);
    ASSERT_EQ(screen.app.focus, resize.row);
    ASSERT_EQ(focused_card_out_of_sight(resize.list.window_size), "");

    ImGui::GetIO().DisplaySize = resize.to;
    screen.window.settle(screen.app);
    EXPECT_EQ(focused_card_out_of_sight(resize.to), "");
  }
}

// What an action on the focused row can change: the row's value (SETTINGS) or the active
// slot (PROFILES), config.ini, the status line and the licence-name editor.
std::string what_the_player_can_change(const LauncherApp& app, const std::filesystem::path& game) {
  std::string value = app.tab == Tab::SETTINGS
                          ? setting_value_text(app.game_config, app.focus)
                          : "slot " + std::to_string(app.game_config.save_slot);
  std::filesystem::path config = game / "config.ini";
  return value + "; config.ini: " +
         (std::filesystem::exists(config) ? testing::read_text(config) : "none") +
         "; status: " + app.status + "; editor " + (app.name_editor.open ? "open" : "closed");
}

// The last row focused by the keys, then the wheel turned up the list: that row is out of
// sight. An action that would change it only brings it back; the same action again, in the
// next frame, acts.
// F2 on SETTINGS saves the settings as they are and changes no row: it acts at once.
TEST(FocusScroll, AnActionOnARowOutOfSightOnlyBringsItIntoSight) {
  struct HiddenRowCase {
    const char* name;
    const ScrollingList& list;
    Key key;
    bool first_press_changes;
    bool second_press_changes;
  };
  // PROFILES has no value to step: Left and Right change nothing there, in sight or not.
  const HiddenRowCase cases[] = {
      {"SETTINGS Left", kLists[0], Key::ArrowLeft, false, true},
      {"SETTINGS Right", kLists[0], Key::ArrowRight, false, true},
      {"SETTINGS Enter", kLists[0], Key::Enter, false, true},
      {"SETTINGS Space", kLists[0], Key::Space, false, true},
      {"SETTINGS F2", kLists[0], Key::F2, true, false},
      {"PROFILES Left", kLists[1], Key::ArrowLeft, false, false},
      {"PROFILES Right", kLists[1], Key::ArrowRight, false, false},
      {"PROFILES Enter", kLists[1], Key::Enter, false, true},
  };
  for (const HiddenRowCase& each : cases) {
    SCOPED_TRACE(each.name);
    ListOnScreen screen(each.list);
    LauncherApp& app = screen.app;
    PageWindow& window = screen.window;
    const ImVec2 size = each.list.window_size;
    frame_with_keys(app, {Key::ArrowUp});
    window.settle(app);
    ASSERT_EQ(app.focus, page_row_count(each.list.tab) - 1);
    ASSERT_EQ(focused_card_out_of_sight(size), "");
    window.scroll(app, {size.x / 2, size.y / 2}, 10);
    ASSERT_NE(focused_card_out_of_sight(size), "");
    const std::string before = what_the_player_can_change(app, screen.fixture.game);

    // Pressed in two frames in a row: the row shows from the second frame on.
    frame_with_keys(app, {each.key});
    std::string after_first = what_the_player_can_change(app, screen.fixture.game);
    EXPECT_EQ(after_first != before, each.first_press_changes) << after_first;
    frame_with_keys(app, {each.key});
    EXPECT_EQ(focused_card_out_of_sight(size), "");
    EXPECT_EQ(app.focus, page_row_count(each.list.tab) - 1);
    std::string after_second = what_the_player_can_change(app, screen.fixture.game);
    EXPECT_EQ(after_second != after_first, each.second_press_changes) << after_second;
  }
}

// The visible area of the page's scrolling list in the last frame.
std::optional<ImRect> list_area(Tab tab) {
  const char* id = tab == Tab::SETTINGS ? "/settings_list" : "/##slot_list";
  for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows)
    if (window->Active && std::string_view(window->Name).find(id) != std::string_view::npos)
      return window->InnerClipRect;
  return std::nullopt;
}

// A window far smaller than the launcher asks for (a tiling window manager, or X without one,
// may give it any size), with the download box above the list: the list's visible area ranges
// from a sliver to a little more than one row. A row out of sight is brought into view by the
// first press and changed by the next one, also where the row is taller than the area.
TEST(FocusScroll, ARowTallerThanTheListIsChangedByTheSecondPress) {
  struct TinyList {
    const char* name;
    Tab tab;
    Key key;
    float first_height;  // of the window, swept to the last one
    float last_height;
  };
  const TinyList lists[] = {
      {"SETTINGS Right", Tab::SETTINGS, Key::ArrowRight, 240, 290},
      {"SETTINGS Enter", Tab::SETTINGS, Key::Enter, 265, 270},
      {"PROFILES Enter", Tab::PROFILES, Key::Enter, 285, 305},
  };
  for (const TinyList& list : lists) {
    PageWindow window;
    for (float height = list.first_height; height <= list.last_height; height += 1) {
      for (bool last_row : {false, true}) {
        SCOPED_TRACE(::testing::Message() << list.name << " at 840 x " << height << ", "
                                          << (last_row ? "last" : "first") << " row");
        AppFixture fixture;
        LauncherApp app = fixture.create();
        app.busy = true;
        app.progress_text = "Downloading runtime v2.1.0...";
        app.tab = list.tab;
        ImGui::GetIO().DisplaySize = {840, height};
        window.settle(app);
        if (last_row) frame_with_keys(app, {Key::ArrowUp});
        window.settle(app);
        // The wheel, over the list, takes the row out of sight: the list down from the first
        // row, up from the last one.
        std::optional<ImRect> area = list_area(list.tab);
        ASSERT_TRUE(area);
        window.scroll(app, area->GetCenter(), last_row ? 30 : -30);
        // Not drawn at all, or drawn wholly outside the area.
        std::optional<ImRect> card =
            window.probe().fill_box(rgb(kFocusedCardFill), -FLT_MAX, FLT_MAX);
        ASSERT_TRUE(!card || card->Min.y >= area->Max.y || card->Max.y <= area->Min.y);
        const uint64_t row = app.focus;
        const std::string before = what_the_player_can_change(app, fixture.game);

        frame_with_keys(app, {list.key});
        window.frame(app);
        ASSERT_EQ(app.focus, row);
        EXPECT_EQ(what_the_player_can_change(app, fixture.game), before);
        area = list_area(list.tab);
        card = window.probe().fill_box(rgb(kFocusedCardFill), 0, height);
        ASSERT_TRUE(area && card);
        // In view: its top inside the area, and either it all or its rest below the area.
        EXPECT_GE(card->Min.y, area->Min.y);
        EXPECT_LT(card->Min.y, area->Max.y);
        if (card->GetHeight() > area->GetHeight()) {
          EXPECT_GE(card->Max.y, area->Max.y);
        } else {
          EXPECT_LE(card->Max.y, area->Max.y + 1);  // the fill lies half a point inside
        }

        frame_with_keys(app, {list.key});
        EXPECT_NE(what_the_player_can_change(app, fixture.game), before);
      }
    }
  }
}

}  // namespace
}  // namespace vellomar
