// The SETTINGS and UPDATES pages of the real launcher window on a virtual display of the
// test's own: where their cards and colours land on screen, and clicks that reach the files.

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

#include "config/ini_document.h"
#include "config/launcher_prefs.h"
#include "support/background_program.h"
#include "support/launcher_window.h"
#include "support/test_server.h"
#include "support/test_support.h"
#include "support/virtual_display.h"

namespace vellomar {
namespace {

using namespace std::chrono_literals;
using testing::BackgroundProgram;
using testing::near_colour;
using testing::ProgramRun;
using testing::Screenshot;
using testing::ServedRoutes;
using testing::TempDir;
using testing::TestServer;
using testing::VirtualDisplay;
using testing::WindowGeometry;
using testing::write_text;

constexpr uint32_t kPageFill = 0x0C0F16;
constexpr uint32_t kOrange = 0xff8a1c;

// A loopback manifest of runtime 2.1.0 whose release notes are `changelog`, written as it
// stands inside a JSON string.
std::string manifest_with_notes(const std::string& changelog) {
  return R"({"schema": 1, "updated_at": "2026-12-01T00:00:00Z", "changelog": ")" + changelog +
         R"(", "launcher": {"linux_x64": null, "windows_x64": null},
      "runtime": {"version": "2.1.0", "url": "http://127.0.0.1:1/r.zip", "sha256": ""}})";
}

// The manifest file the server reads at each request, so a test can change it between checks.
std::filesystem::path write_manifest(const std::filesystem::path& file,
                                     const std::string& changelog) {
  std::filesystem::path written = file;
  written += ".new";
  write_text(written, manifest_with_notes(changelog));
  std::filesystem::rename(written, file);
  return file;
}

// The window on its own display, started against a loopback manifest with release notes.
struct SettingsAndUpdatesOnScreen {
  TempDir dir;
  std::filesystem::path bin = dir / "bin";
  std::filesystem::path game = dir / "game";
  std::filesystem::path manifest = dir / "latest.json";
  TestServer server;
  VirtualDisplay display;
  std::unique_ptr<BackgroundProgram> program;
  WindowGeometry window;
  int header = 0;

  explicit SettingsAndUpdatesOnScreen(
      const std::string& changelog = "Night reflections fixed on Big Surf Island.")
      : server(ServedRoutes{
            {.path = "/latest.json", .body_file = write_manifest(manifest, changelog)}}) {
    std::filesystem::create_directories(bin);
    std::filesystem::create_directories(game);
    std::filesystem::path launcher = testing::install_launcher_copy(bin);
    write_text(bin / "launcher.json", "{\"manifest_url\": \"" + server.url("/latest.json") +
                                          "\", \"auto_update\": false}");
    testing::RunOptions options{.working_dir = dir.path(),
                                .environment = {{"DISPLAY", display.name()}},
                                .unset_environment = {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}};
    program = std::make_unique<BackgroundProgram>(
        launcher, std::vector<std::string>{"--game-dir", game.string()}, options);
    window = testing::wait_for_launcher_window(display, *program);
    // The header is drawn, and the start check has answered: the PLAY page's status card
    // stands where its busy box was.
    wait_until([&](const Screenshot& shot) {
      if (at(shot, 5, 5) != 0x101520) return false;
      header = 0;
      while (header < window.height && at(shot, 5, header) == 0x101520)
        ++header;
      return at(shot, window.width - 60, header + 24) == 0x141C2C;
    });
  }
  ~SettingsAndUpdatesOnScreen() { program->signal_and_wait(SIGTERM, 20s); }

  uint32_t at(const Screenshot& shot, int x, int y) const {
    return shot.pixel(window.x + x, window.y + y);
  }

  // True when a row of the window shows the notes' colour across much of its width: a long
  // run of '=' that no other line of the notes comes near.
  bool long_notes_line_shown(const Screenshot& shot) const {
    for (int y = header; y < window.height - 40; ++y) {
      int lit = 0;
      for (int x = 24; x < window.width - 24; ++x)
        lit += near_colour(at(shot, x, y), 0xbec8dc, 90);
      if (lit > 250) return true;
    }
    return false;
  }
  Screenshot wait_until(const std::function<bool(const Screenshot&)>& done) {
    auto deadline = std::chrono::steady_clock::now() + 30s;
    Screenshot shot = display.screenshot();
    while (!done(shot)) {
      if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("timed out");
      std::this_thread::sleep_for(100ms);
      shot = display.screenshot();
    }
    return shot;
  }
  void click(int x, int y) {
    std::string command = "DISPLAY=" + display.name() + " xdotool mousemove " +
                          std::to_string(window.x + x) + " " + std::to_string(window.y + y) +
                          " click 1 mousemove 0 0";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  // The tab buttons sit at the right end of the header, 104 wide with 8 between them,
  // inside the header's 20 margin: UPDATES rightmost, then SETTINGS.
  void open_tab(int from_right) {
    int centre = window.width - 20 - 52 - from_right * (104 + 8);
    click(centre, header / 2);
    wait_until(
        [&](const Screenshot& shot) { return at(shot, centre - 45, header / 2) == kOrange; });
  }
  // Going down a column from below the header: the rows where the colour starts, one per run.
  std::vector<int> runs_of(const Screenshot& shot, int x, uint32_t colour) const {
    std::vector<int> starts;
    bool inside = false;
    for (int y = header; y < window.height - 40; ++y) {
      bool hit = at(shot, x, y) == colour;
      if (hit && !inside) starts.push_back(y);
      inside = hit;
    }
    return starts;
  }
  // The middle of the first run in the colour, at least `min_width` wide, from the right
  // edge of the page along a row: a button or a check box, not the thin scroll bar.
  int rightmost(const Screenshot& shot, int y, uint32_t colour, int min_width = 14) const {
    int run_end = -1;
    for (int x = window.width - 1; x > window.width / 2; --x) {
      bool hit = at(shot, x, y) == colour;
      if (hit && run_end < 0) run_end = x;
      if (!hit && run_end >= 0) {
        if (run_end - x >= min_width) return (x + 1 + run_end) / 2;
        run_end = -1;
      }
    }
    return -1;
  }
};

TEST(SettingsAndUpdatesOnScreen, SettingsShowsItsCardsAndAnArrowClickRewritesConfigIni) {
  SettingsAndUpdatesOnScreen screen;
  screen.open_tab(1);
  Screenshot shot = screen.display.screenshot();
  // The orange title in the top left of the page.
  int orange = 0;
  for (int y = screen.header + 14; y < screen.header + 40; ++y)
    for (int x = 24; x < 300; ++x)
      orange += near_colour(screen.at(shot, x, y), kOrange, 30);
  EXPECT_GT(orange, 50);
  // Down the middle of the page: the focused first card (orange outline above and below its
  // lit fill), then plain cards one under the other.
  const int middle_x = screen.window.width / 2;
  std::vector<int> outlines = screen.runs_of(shot, middle_x, kOrange);
  ASSERT_EQ(outlines.size(), 2u);
  int first_card = outlines.front();
  EXPECT_LT(first_card, screen.header + 70);
  EXPECT_EQ(screen.at(shot, middle_x, first_card + 10), 0x212c40u);
  std::vector<int> plain = screen.runs_of(shot, middle_x, 0x161b26);
  ASSERT_GE(plain.size(), 8u) << "fewer cards on screen than expected";
  EXPECT_GT(plain.front(), first_card + 30);
  int pitch = plain[1] - plain[0];
  EXPECT_GT(pitch, 35);
  EXPECT_LT(pitch, 60);
  EXPECT_EQ(screen.at(shot, 10, first_card + 10), kPageFill);

  // ▶ is the button nearest the right end of the first card.
  // Rows across the arrow button, above and below its glyph, until one shows its fill whole.
  int forward = -1;
  int middle = first_card + (plain.front() - first_card) / 2;
  for (int y = middle - 10; y < middle + 6 && forward < 0; ++y) {
    forward = screen.rightmost(shot, y, 0x3C3C3C);
    middle = y;
  }
  ASSERT_GT(forward, 0) << "no arrow button on the first card";
  screen.click(forward, middle);
  auto deadline = std::chrono::steady_clock::now() + 20s;
  while (std::chrono::steady_clock::now() < deadline &&
         !std::filesystem::exists(screen.game / "config.ini"))
    std::this_thread::sleep_for(50ms);
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(IniDocument::load(screen.game / "config.ini").get("Graphics", "FsrMode"), "1");
  EXPECT_TRUE(std::filesystem::exists(screen.bin / "launcher.json"));
}

TEST(SettingsAndUpdatesOnScreen, UpdatesShowsTheCheckAndItsNotesAndTheCheckBoxSavesLauncherJson) {
  SettingsAndUpdatesOnScreen screen;
  screen.open_tab(0);
  Screenshot shot = screen.display.screenshot();
  // The status card first, then the check card (focused), the install card, the direct-boot
  // card and the help card.
  const int middle_x = screen.window.width / 2;
  std::vector<int> status_and_plain = screen.runs_of(shot, middle_x, 0x161b26);
  ASSERT_EQ(status_and_plain.size(), 3u);
  int status_card = status_and_plain[0];
  std::vector<int> focused = screen.runs_of(shot, middle_x, kOrange);
  ASSERT_EQ(focused.size(), 2u);
  EXPECT_GT(focused[0], status_card);
  EXPECT_GT(status_and_plain[1], focused[1]);
  std::vector<int> help = screen.runs_of(shot, middle_x, 0x121621);
  ASSERT_EQ(help.size(), 1u);
  EXPECT_GT(help[0], status_and_plain[2]);
  // The latest-runtime line in blue and the notes in their own colour, inside the status card.
  int blue = 0, notes = 0;
  for (int y = status_card; y < focused[0]; ++y)
    for (int x = 24; x < 600; ++x) {
      blue += near_colour(screen.at(shot, x, y), 0x38bdf8, 40);
      notes += near_colour(screen.at(shot, x, y), 0xbec8dc, 40);
    }
  EXPECT_GT(blue, 20);
  EXPECT_GT(notes, 20);

  // The check box is the control nearest the right end of the direct-boot card.
  int row = status_and_plain[2] + 18;
  int box = screen.rightmost(shot, row, 0x3C3C3C, 10);
  ASSERT_GT(box, 0);
  screen.click(box, row);
  std::filesystem::path prefs = screen.bin / "launcher.json";
  auto deadline = std::chrono::steady_clock::now() + 20s;
  while (std::chrono::steady_clock::now() < deadline && !load_launcher_prefs(prefs).skip_launcher)
    std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(load_launcher_prefs(prefs).skip_launcher);
  EXPECT_EQ(load_launcher_prefs(prefs).manifest_url, screen.server.url("/latest.json"));
}

// Whether the focused card, its lit fill inside the orange outline, lies wholly on the page
// between the header and the footer, down the middle of the window.
bool focused_card_on_page(const SettingsAndUpdatesOnScreen& screen, const Screenshot& shot) {
  const int x = screen.window.width / 2;
  int footer = screen.window.height;
  while (footer > screen.header && screen.at(shot, x, footer - 1) == 0x0E121C)
    --footer;
  std::vector<int> fills = screen.runs_of(shot, x, 0x212c40);
  if (fills.size() != 1) return false;
  int top = fills[0];
  int bottom = top;
  while (bottom < footer && screen.at(shot, x, bottom) == 0x212c40)
    ++bottom;
  // The outline is 2 wide and smoothed: orange within a few points on both sides.
  auto orange_near = [&](int from, int to) {
    for (int y = from; y < to; ++y)
      if (y > screen.header && y < footer && near_colour(screen.at(shot, x, y), kOrange, 60))
        return true;
    return false;
  };
  return orange_near(top - 4, top) && orange_near(bottom, bottom + 4);
}

// At the smallest window size the last row is focused by the keys and saved, then the wheel
// scrolls it out of sight: Left only brings it back, so F2 rewrites config.ini as it was; the
// second Left steps it and F2 saves the step.
TEST(SettingsAndUpdatesOnScreen, NoKeyChangesASettingsRowOutOfSight) {
  SettingsAndUpdatesOnScreen screen;
  screen.window = testing::resize_launcher_window(screen.display, 840, 560);
  screen.open_tab(1);
  testing::focus_launcher_window(screen.display);
  auto eventually = [&](const std::function<bool(const Screenshot&)>& done) {
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!done(screen.display.screenshot())) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(100ms);
    }
    return true;
  };
  auto card_on_page = [&](const Screenshot& shot) { return focused_card_on_page(screen, shot); };
  const std::filesystem::path config = screen.game / "config.ini";
  // F2's save, seen by the file's new write time.
  auto press_f2_and_wait_for_the_save = [&] {
    auto written = std::filesystem::exists(config) ? std::filesystem::last_write_time(config)
                                                   : std::filesystem::file_time_type::min();
    testing::press_keys(screen.display, {"F2"});
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!std::filesystem::exists(config) ||
           std::filesystem::last_write_time(config) == written) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "F2 saved nothing";
      std::this_thread::sleep_for(50ms);
    }
  };

  // Up from the first row wraps to the last one, "Adaptive Triggers", and shows it.
  testing::press_keys(screen.display, {"Up"});
  ASSERT_TRUE(eventually(card_on_page));
  press_f2_and_wait_for_the_save();
  const std::string saved = testing::read_text(config);
  ASSERT_EQ(IniDocument::load(config).get("AdaptiveTriggers", "Preset"), "Immersive");

  ProgramRun wheel = testing::xdotool(
      screen.display, {"mousemove", std::to_string(screen.window.x + screen.window.width / 2),
                       std::to_string(screen.window.y + screen.window.height / 2), "click",
                       "--repeat", "10", "--delay", "30", "4"});
  ASSERT_EQ(wheel.exit_code, 0) << wheel.err;
  ASSERT_TRUE(eventually([&](const Screenshot& shot) { return !card_on_page(shot); }));

  testing::press_keys(screen.display, {"Left"});
  EXPECT_TRUE(eventually(card_on_page)) << "Left left the focused row out of sight";
  press_f2_and_wait_for_the_save();
  EXPECT_EQ(testing::read_text(config), saved);

  testing::press_keys(screen.display, {"Left"});
  press_f2_and_wait_for_the_save();
  EXPECT_EQ(IniDocument::load(config).get("AdaptiveTriggers", "Preset"), "Standard");
  EXPECT_TRUE(card_on_page(screen.display.screenshot()));
}

TEST(SettingsAndUpdatesOnScreen,
     HoldingDownReadsTwoThousandLinesOfNotesToTheLastInTheSmallestWindow) {
  // 1,999 short lines, then one long run of '=' that no other line comes near in width.
  std::string notes;
  for (int i = 1; i < 2000; ++i)
    notes += "Line " + std::to_string(i) + "\\n";
  notes += std::string(90, '=');
  SettingsAndUpdatesOnScreen screen(notes);
  screen.window = testing::resize_launcher_window(screen.display, 840, 560);
  testing::focus_launcher_window(screen.display);
  auto last_line_shown = [&](const Screenshot& shot) { return screen.long_notes_line_shown(shot); };

  // Q goes to UPDATES (on Check Now), Up to the notes; nothing but their first lines shows.
  testing::press_keys(screen.display, {"q"});
  const int updates_tab = screen.window.width - 20 - 52;  // as open_tab finds it
  screen.wait_until([&](const Screenshot& shot) {
    return screen.at(shot, updates_tab - 45, screen.header / 2) == kOrange;
  });
  testing::press_keys(screen.display, {"Up"});
  std::this_thread::sleep_for(300ms);
  ASSERT_FALSE(last_line_shown(screen.display.screenshot()));

  // Down held until the last line shows (the wait gives up after 30 s).
  ASSERT_EQ(testing::xdotool(screen.display, {"keydown", "Down"}).exit_code, 0);
  bool shown = false;
  try {
    screen.wait_until(last_line_shown);
    shown = true;
  } catch (const std::runtime_error&) {
  }
  testing::xdotool(screen.display, {"keyup", "Down"});
  EXPECT_TRUE(shown) << "the last line of the notes never came on screen";
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(last_line_shown(screen.display.screenshot())) << "the notes left their end";
}

// Notes read far down, then a check that brings other notes: these open at their first line.
TEST(SettingsAndUpdatesOnScreen, NewNotesOpenAtTheirFirstLine) {
  // 2,000 lines each; only the first line of each is a long run of '='.
  auto notes = [](const std::string& word) {
    std::string text = std::string(90, '=');
    for (int i = 2; i <= 2000; ++i)
      text += "\\n" + word + " " + std::to_string(i);
    return text;
  };
  SettingsAndUpdatesOnScreen screen(notes("Old"));
  testing::focus_launcher_window(screen.display);
  auto first_line_shown = [&](const Screenshot& shot) {
    return screen.long_notes_line_shown(shot);
  };

  // Q goes to UPDATES (on Check Now), where the notes show from their first line.
  testing::press_keys(screen.display, {"q"});
  screen.wait_until(first_line_shown);
  // Up enters the notes; fifty Downs page them far from their start.
  std::vector<std::string> keys = {"Up"};
  keys.insert(keys.end(), 50, "Down");
  testing::press_keys(screen.display, keys);
  std::this_thread::sleep_for(500ms);
  ASSERT_FALSE(first_line_shown(screen.display.screenshot())) << "the notes did not scroll";

  // F2 checks again, and the manifest now has other notes.
  write_manifest(screen.manifest, notes("New"));
  const size_t requests = screen.server.requests().size();
  testing::press_keys(screen.display, {"F2"});
  bool shown = false;
  try {
    screen.wait_until(first_line_shown);
    shown = true;
  } catch (const std::runtime_error&) {
  }
  EXPECT_GT(screen.server.requests().size(), requests) << "F2 did not check";
  EXPECT_TRUE(shown) << "the new notes did not open at their first line";
}

}  // namespace
}  // namespace vellomar
