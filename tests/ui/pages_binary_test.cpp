// The PLAY and PROFILES pages of the real launcher on a virtual display of the test's own,
// found on screen by their colours, clicked with xdotool, and PLAY starting the game.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

#include "support/background_program.h"
#include "support/fake_game.h"
#include "support/launcher_window.h"
#include "support/test_support.h"
#include "support/virtual_display.h"

namespace vellomar {
namespace {

using namespace std::chrono_literals;
using testing::BackgroundProgram;
using testing::near_colour;
using testing::Screenshot;
using testing::VirtualDisplay;
using testing::WindowGeometry;

constexpr uint32_t kHeaderFill = 0x101520;
constexpr uint32_t kPageFill = 0x0C0F16;
constexpr uint32_t kStatusCardFill = 0x141C2C;
constexpr uint32_t kPlayFocused = 0xFFA537;
constexpr uint32_t kOrange = 0xFF8A1C;
constexpr uint32_t kCardFill = 0x161B26;
constexpr uint32_t kFocusedCardFill = 0x212C40;

// A horizontal run of one colour: [begin, end) along x, or along y for a column.
struct ColourRun {
  int begin = 0;
  int end = 0;
  int middle() const { return (begin + end) / 2; }
  int length() const { return end - begin; }
};

// The runs of exactly `colour` along the window's row y (window coordinates), at least
// `min_length` long.
std::vector<ColourRun> runs_in_row(const Screenshot& shot, const WindowGeometry& window, int y,
                                   uint32_t colour, int min_length) {
  std::vector<ColourRun> runs;
  int start = -1;
  for (int x = 0; x <= window.width; ++x) {
    bool inside = x < window.width && shot.pixel(window.x + x, window.y + y) == colour;
    if (inside && start < 0) start = x;
    if (!inside && start >= 0) {
      if (x - start >= min_length) runs.push_back({start, x});
      start = -1;
    }
  }
  return runs;
}

// The runs of exactly `colour` down the window's column x.
std::vector<ColourRun> runs_in_column(const Screenshot& shot, const WindowGeometry& window, int x,
                                      uint32_t colour, int min_length) {
  std::vector<ColourRun> runs;
  int start = -1;
  for (int y = 0; y <= window.height; ++y) {
    bool inside = y < window.height && shot.pixel(window.x + x, window.y + y) == colour;
    if (inside && start < 0) start = y;
    if (!inside && start >= 0) {
      if (y - start >= min_length) runs.push_back({start, y});
      start = -1;
    }
  }
  return runs;
}

// Whether some pixel of the box (window coordinates) is close to the colour.
bool box_has_colour(const Screenshot& shot, const WindowGeometry& window, int left, int top,
                    int right, int bottom, uint32_t colour) {
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x)
      if (near_colour(shot.pixel(window.x + x, window.y + y), colour)) return true;
  return false;
}

// A launcher copy with a launcher.json whose update server does not answer, and a game folder
// with the stand-in game and slot 3 active, holding a save and the name Kim Lee.
struct PagesSetup {
  testing::TempDir dir;
  std::filesystem::path bin = dir / "bin";
  std::filesystem::path game = dir / "game";
  VirtualDisplay display;
  std::unique_ptr<BackgroundProgram> window;
  WindowGeometry geometry;

  PagesSetup() {
    testing::LauncherOnDisplay shown =
        testing::start_offline_launcher_with_slot_three(display, bin, game, dir.path());
    window = std::move(shown.program);
    geometry = shown.window;
  }

  // Waits until the screen satisfies `ready`; gives the last screenshot either way.
  Screenshot wait_for(const std::function<bool(const Screenshot&)>& ready) {
    Screenshot shot = display.screenshot();
    auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!ready(shot) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(100ms);
      shot = display.screenshot();
    }
    return shot;
  }

  void click(int x, int y) { testing::click_in_window(display, geometry, x, y); }

  int header_height(const Screenshot& shot) const {
    int y = 0;
    while (y < geometry.height && shot.pixel(geometry.x + 5, geometry.y + y) == kHeaderFill)
      ++y;
    return y;
  }

  // The tab buttons in the middle of the header, left to right: PLAY, PROFILES, SETTINGS,
  // UPDATES (the selected one orange, the others dark).
  std::vector<ColourRun> tab_buttons(const Screenshot& shot) const {
    int y = header_height(shot) / 2 - 13;  // above their texts, inside the 36 high buttons
    std::vector<ColourRun> buttons;
    for (uint32_t fill : {kOrange, kCardFill})
      for (const ColourRun& run : runs_in_row(shot, geometry, y, fill, 60))
        buttons.push_back(run);
    std::sort(buttons.begin(), buttons.end(),
              [](const ColourRun& a, const ColourRun& b) { return a.begin < b.begin; });
    return buttons;
  }
};

TEST(PagesOnScreen, PlayAndProfilesDrawnInPlaceAndPlayStartsTheGame) {
  PagesSetup setup;
  const WindowGeometry& window = setup.geometry;
  const int middle = window.width / 2;
  const int left = 60;  // inside the page's cards and buttons, left of their texts
  // The start check fails at once; the page then starts right below the header.
  Screenshot play = setup.wait_for([&](const Screenshot& shot) {
    int header = setup.header_height(shot);
    return header > 40 && header < window.height &&
           shot.pixel(window.x + window.width - 60, window.y + header + 24) == kStatusCardFill;
  });
  int header = setup.header_height(play);
  ASSERT_EQ(play.pixel(window.x + window.width - 60, window.y + header + 24), kStatusCardFill);

  // PLAY: the status card, then the focused PLAY button as wide as the page and 58 high, then
  // the four row cards, all inside the page's margins.
  std::vector<ColourRun> button = runs_in_column(play, window, left, kPlayFocused, 20);
  ASSERT_EQ(button.size(), 1u);
  EXPECT_NEAR(button[0].length(), 58 - 2 * 3, 2);  // inside its 3 px white outline
  EXPECT_EQ(play.pixel(window.x + left, window.y + button[0].begin - 2), 0xFFFFFFu);
  std::vector<ColourRun> across = runs_in_row(play, window, button[0].begin + 4, kPlayFocused, 20);
  ASSERT_FALSE(across.empty());
  EXPECT_NEAR(across.front().begin, 24 + 3, 2);
  EXPECT_NEAR(across.back().end, window.width - 24 - 3, 2);
  std::vector<ColourRun> status_card = runs_in_column(play, window, 60, kStatusCardFill, 20);
  ASSERT_FALSE(status_card.empty());
  EXPECT_LT(status_card.front().end, button[0].begin);
  std::vector<ColourRun> rows = runs_in_column(play, window, 30, kCardFill, 15);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_GT(rows[0].begin, button[0].end);
  // Row 1 shows the active slot in orange at its right end, its white label at the left.
  EXPECT_TRUE(
      box_has_colour(play, window, middle, rows[0].begin, window.width - 24, rows[0].end, kOrange));
  EXPECT_FALSE(box_has_colour(play, window, 24, rows[0].begin, middle, rows[0].end, kOrange));
  EXPECT_TRUE(box_has_colour(play, window, 24, rows[0].begin, middle, rows[0].end, 0xFFFFFF));
  EXPECT_EQ(play.pixel(window.x + window.width - 12, window.y + rows[3].end + 40), kPageFill);

  // PROFILES, through its tab button.
  std::vector<ColourRun> tabs = setup.tab_buttons(play);
  ASSERT_EQ(tabs.size(), 4u);
  setup.click(tabs[1].middle(), header / 2);
  Screenshot profiles = setup.wait_for([&](const Screenshot& shot) {
    return shot.pixel(window.x + tabs[1].middle(), window.y + header / 2 - 13) == kOrange;
  });
  // Eight cards, the first focused (its own fill inside an orange outline); slot 3's heading
  // is the only orange text on the left of a card.
  std::vector<ColourRun> focused = runs_in_column(profiles, window, 30, kFocusedCardFill, 15);
  std::vector<ColourRun> cards = runs_in_column(profiles, window, 30, kCardFill, 15);
  ASSERT_EQ(focused.size(), 1u);
  ASSERT_EQ(cards.size(), 7u);
  EXPECT_LT(focused[0].end, cards[0].begin);
  EXPECT_TRUE(box_has_colour(profiles, window, 24, focused[0].middle(), 27, focused[0].middle() + 1,
                             kOrange));
  for (size_t i = 0; i < cards.size(); ++i) {
    bool active = i == 1;  // slot 3
    EXPECT_EQ(
        box_has_colour(profiles, window, 30, cards[i].begin + 3, 120, cards[i].end - 3, kOrange),
        active)
        << "card of slot " << i + 2;
  }

  // Back to PLAY and press the button: the game starts with slot 3 and its name, the
  // settings are saved first, and the window closes.
  setup.click(tabs[0].middle(), header / 2);
  Screenshot back = setup.wait_for([&](const Screenshot& shot) {
    return runs_in_column(shot, window, left, kPlayFocused, 20).size() == 1;
  });
  std::vector<ColourRun> again = runs_in_column(back, window, left, kPlayFocused, 20);
  ASSERT_EQ(again.size(), 1u);
  setup.click(middle, again[0].middle());
  std::optional<int> status = setup.window->wait_for_exit(30s);
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 0);
  std::optional<testing::GameRun> run;
  for (int i = 0; i < 200 && !(run = testing::recorded_game_run(setup.game)); ++i)
    std::this_thread::sleep_for(25ms);
  ASSERT_TRUE(run);
  EXPECT_EQ(run->arguments,
            (std::vector<std::string>{"--save-slot", "3", "--player-name", "Kim Lee"}));
  EXPECT_NE(testing::read_text(setup.game / "config.ini").find("SaveSlot=3"), std::string::npos);
}

}  // namespace
}  // namespace vellomar
