// The real launcher window started with a launcher.json it cannot read: the player's file must
// survive the window's first save of the preferences. Linux only (Xvfb and xdotool); the
// window's state is checked on both systems by the tests without a window.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "config/launcher_prefs.h"
#include "support/fake_game.h"
#include "support/launcher_window.h"
#include "support/test_support.h"
#include "support/virtual_display.h"

namespace vellomar {
namespace {

using namespace std::chrono_literals;

TEST(WindowWithAnUnreadableLauncherJson, KeepsItAsLauncherJsonBadBeforeTheFirstToggleSaves) {
  testing::TempDir dir;
  std::filesystem::path bin = dir / "bin";
  std::filesystem::path game = dir / "game";
  std::filesystem::create_directories(bin);
  testing::install_fake_game(game);
  std::filesystem::path launcher = testing::install_launcher_copy(bin);
  // One trailing comma: the launcher starts with the defaults (its update check goes to an
  // address that cannot be resolved and ends at once).
  const std::string unreadable =
      "{\n  \"game_dir\": \"/games/bp\",\n  \"wine_binary\": \"/opt/proton/wine\",\n}";
  testing::write_text(bin / "launcher.json", unreadable);

  testing::VirtualDisplay display;
  testing::LauncherOnDisplay shown =
      testing::start_launcher_window(display, launcher, game, dir.path());
  // Keys are only sent once the window draws its frames (the header's fill is on screen).
  auto eventually = [](const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!done() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(50ms);
    return done();
  };
  const testing::WindowGeometry& window = shown.window;
  ASSERT_TRUE(eventually(
      [&] { return display.screenshot().pixel(window.x + 5, window.y + 5) == 0x101520; }));
  testing::focus_launcher_window(display);
  // Down to the auto-update row of PLAY; Right turns it off and saves launcher.json.
  testing::press_keys(display, {"Down", "Down", "Down", "Right"});
  // The player's file moves aside first, then the window's values take its name.
  std::filesystem::path kept = bin / "launcher.json.bad";
  LauncherPrefs written;
  ASSERT_TRUE(eventually([&] {
    bool rejected = true;
    written = load_launcher_prefs(bin / "launcher.json", &rejected);
    return std::filesystem::exists(kept) && std::filesystem::exists(bin / "launcher.json") &&
           !rejected;
  }));
  EXPECT_EQ(testing::read_text(kept), unreadable);
  EXPECT_FALSE(written.auto_update);
  shown.program->signal_and_wait(SIGTERM, 20s);
}

}  // namespace
}  // namespace vellomar
