// The real launcher window on a virtual display of the test's own, driven by key presses
// alone: no mouse click, no gamepad. What the keys did is read from the files they wrote.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "config/game_config.h"
#include "config/launcher_prefs.h"
#include "config/save_slots.h"
#include "support/background_program.h"
#include "support/fake_game.h"
#include "support/launcher_window.h"
#include "support/test_support.h"
#include "support/virtual_display.h"

namespace vellomar {
namespace {

using namespace std::chrono_literals;
using testing::BackgroundProgram;
using testing::TempDir;
using testing::VirtualDisplay;

// Waits until `done` holds, looking every 50 ms; false when 20 s pass first.
bool eventually(const std::function<bool()>& done) {
  auto deadline = std::chrono::steady_clock::now() + 20s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

// The launcher on its own display, with the recording stand-in game in its game folder. The
// manifest address refuses connections, so the start-up check ends at once, offline.
struct KeyboardDrivenWindow {
  TempDir dir;
  std::filesystem::path bin = dir / "bin";
  std::filesystem::path game = dir / "game";
  VirtualDisplay display;
  std::unique_ptr<BackgroundProgram> program;
  testing::WindowGeometry window;

  KeyboardDrivenWindow() {
    std::filesystem::create_directories(bin);
    std::filesystem::create_directories(game);
    testing::install_fake_game(game);
    std::filesystem::path launcher = testing::install_launcher_copy(bin);
    testing::write_offline_launcher_json(bin);
    testing::LauncherOnDisplay shown =
        testing::start_launcher_window(display, launcher, game, dir.path());
    program = std::move(shown.program);
    window = shown.window;
    // Keys are only sent once the window draws its frames (the header's fill is on screen).
    bool drawn = eventually(
        [&] { return display.screenshot().pixel(window.x + 5, window.y + 5) == 0x101520; });
    if (!drawn) throw std::runtime_error("the window drew no frame");
    testing::focus_launcher_window(display);
  }
  ~KeyboardDrivenWindow() {
    if (program) program->signal_and_wait(SIGTERM, 20s);
  }

  void keys(const std::vector<std::string>& names) { testing::press_keys(display, names); }
  // Types the text character by character, as a user would.
  void type(const std::string& text) {
    testing::ProgramRun run = testing::xdotool(display, {"type", "--delay", "120", text});
    ASSERT_EQ(run.exit_code, 0) << run.err;
  }
  // The colour at a point of the window.
  uint32_t at(const testing::Screenshot& shot, int x, int y) const {
    return shot.pixel(window.x + x, window.y + y);
  }
};

TEST(KeyboardOnlyWindow, StepsASettingTypesALicenceNameAndStartsTheGame) {
  KeyboardDrivenWindow launcher;

  // E twice: PLAY, PROFILES, SETTINGS. Down to the sharpness row, Right steps it up and saves
  // at once; Enter steps it again.
  launcher.keys({"e", "e", "Down", "Right"});
  EXPECT_TRUE(eventually([&] { return load_game_config(launcher.game).fsr_sharpness == 60; }));
  launcher.keys({"Return"});
  EXPECT_TRUE(eventually([&] { return load_game_config(launcher.game).fsr_sharpness == 70; }));
  EXPECT_TRUE(std::filesystem::exists(launcher.bin / "launcher.json"));

  // Q back to PROFILES, down to the third slot, F2 opens its editor; the typed letters (two of
  // them tab keys elsewhere) land in the name, and Enter saves it.
  launcher.keys({"q", "Down", "Down", "F2"});
  launcher.keys({"q", "u", "e", "e", "n", "Return"});
  std::filesystem::path slot_ini = slot_folder(launcher.game, 3) / "slot.ini";
  ASSERT_TRUE(eventually([&] { return std::filesystem::exists(slot_ini); }));
  EXPECT_EQ(testing::read_text(slot_ini), "[Slot]\r\nId=3\r\nLicenseName=queen\r\n");
  GameConfig config = load_game_config(launcher.game);
  EXPECT_EQ(config.save_slot, 1u);  // renaming a slot does not choose it
  EXPECT_EQ(config.fsr_sharpness, 70);

  // F5 starts the game; the window closes and the launcher ends well. (A press that arrives
  // while the start-up check still runs does nothing, so it is repeated until it acts.)
  std::optional<int> status;
  for (int attempt = 0; attempt < 20 && !status; ++attempt) {
    launcher.keys({"F5"});
    status = launcher.program->wait_for_exit(1s);
  }
  std::string err;  // what the launcher said, for a failure message
  if (status != 0) launcher.program->wait_for_line([](std::string_view) { return false; }, 2s);
  for (const std::string& line : launcher.program->lines())
    err += line + "\n";
  ASSERT_EQ(status, 0) << err;
  launcher.program.reset();
  std::optional<testing::GameRun> run;
  EXPECT_TRUE(
      eventually([&] { return (run = testing::recorded_game_run(launcher.game)).has_value(); }));
  ASSERT_TRUE(run);
  EXPECT_EQ(run->arguments, (std::vector<std::string>{"--save-slot", "1"}));
}

TEST(KeyboardOnlyWindow, ATypedNameKeepsTheSpaceBetweenItsWordsAndLosesTheOnesAtItsEnds) {
  KeyboardDrivenWindow launcher;

  // E to PROFILES, down to the third slot, F2 opens its editor.
  launcher.keys({"e", "Down", "Down", "F2"});
  launcher.type("Kim Lee");
  launcher.keys({"Return"});
  std::filesystem::path third = slot_folder(launcher.game, 3) / "slot.ini";
  ASSERT_TRUE(eventually([&] { return std::filesystem::exists(third); }));
  EXPECT_EQ(testing::read_text(third), "[Slot]\r\nId=3\r\nLicenseName=Kim Lee\r\n");

  launcher.keys({"Down", "F2"});
  launcher.type("  Ada Ng  ");
  launcher.keys({"Return"});
  std::filesystem::path fourth = slot_folder(launcher.game, 4) / "slot.ini";
  ASSERT_TRUE(eventually([&] { return std::filesystem::exists(fourth); }));
  EXPECT_EQ(testing::read_text(fourth), "[Slot]\r\nId=4\r\nLicenseName=Ada Ng\r\n");
}

TEST(KeyboardOnlyWindow, DownKeysScrollTheSettingsListToTheFocusedRow) {
  constexpr uint32_t kHeaderFill = 0x101520;
  constexpr uint32_t kFooterFill = 0x0E121C;
  constexpr uint32_t kOrange = 0xff8a1c;
  KeyboardDrivenWindow launcher;

  // E twice: SETTINGS at the window's first size, where the last rows lie below the footer.
  // Down fourteen times focuses the last row.
  launcher.keys({"e", "e"});
  launcher.keys(std::vector<std::string>(14, "Down"));
  const int middle = launcher.window.width / 2;
  // Down the middle of the window: the focused card's orange outline, above and below its lit
  // fill, between the header and the footer.
  std::string seen;
  bool shown = eventually([&] {
    testing::Screenshot shot = launcher.display.screenshot();
    int header = 0;
    while (header < launcher.window.height && launcher.at(shot, 5, header) == kHeaderFill)
      ++header;
    int footer = launcher.window.height - 1;
    while (footer > header && launcher.at(shot, 5, footer) == kFooterFill)
      --footer;
    std::vector<int> outline;
    bool inside = false;
    for (int y = header; y <= footer; ++y) {
      bool hit = launcher.at(shot, middle, y) == kOrange;
      if (hit && !inside) outline.push_back(y);
      inside = hit;
    }
    seen = "header ends at " + std::to_string(header) + ", footer starts at " +
           std::to_string(footer) + ", " + std::to_string(outline.size()) + " orange runs";
    return outline.size() == 2 && launcher.at(shot, middle, outline[0] + 10) == 0x212c40 &&
           outline[1] > outline[0] + 30 && outline[1] + 2 < footer;
  });
  EXPECT_TRUE(shown) << seen;

  // The row on show is the last one, the trigger preset: Right steps it away from its default.
  launcher.keys({"Right"});
  EXPECT_TRUE(eventually([&] {
    return std::filesystem::exists(launcher.game / "config.ini") &&
           load_game_config(launcher.game).trigger_preset != "Immersive";
  }));
}

}  // namespace
}  // namespace vellomar
