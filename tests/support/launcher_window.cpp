#include "support/launcher_window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "support/fake_game.h"

namespace vellomar::testing {

using namespace std::chrono_literals;

WindowGeometry wait_for_launcher_window(const VirtualDisplay& display, BackgroundProgram& program) {
  std::optional<WindowGeometry> window = display.wait_for_window("Vellomar Launcher", 30s);
  if (window) return *window;
  // The extra second lets a launcher that is already exiting report its status. The message then
  // reads, for example, "the window did not appear; the launcher ended with status 1, its error
  // output:", followed by one indented line per output line.
  std::optional<int> status = program.wait_for_exit(1s);
  std::string what = "the window did not appear; the launcher ";
  what += status ? "ended with status " + std::to_string(*status) : "still runs";
  what += program.lines().empty() ? ", without error output" : ", its error output:";
  for (const std::string& line : program.lines())
    what += "\n  " + line;
  throw std::runtime_error(what);
}

void write_offline_launcher_json(const std::filesystem::path& bin) {
  // auto_update is off as well, so nothing starts an update on its own during the test.
  write_text(bin / "launcher.json",
             R"({"manifest_url": "http://127.0.0.1:1/latest.json", "auto_update": false})");
}

void install_game_with_slot_three(const std::filesystem::path& game) {
  install_fake_game(game);
  // The INI files use CRLF line endings. The 4096-byte Profile.sav gives slot 3 a save to show.
  write_text(game / "config.ini", "[Profile]\r\nSaveSlot=3\r\n");
  write_text(game / "Memcard" / "Slot3" / "Profile.sav", std::string(4096, 's'));
  write_text(game / "Memcard" / "Slot3" / "slot.ini", "[Slot]\r\nId=3\r\nLicenseName=Kim Lee\r\n");
}

LauncherOnDisplay start_launcher_window(const VirtualDisplay& display,
                                        const std::filesystem::path& launcher,
                                        const std::filesystem::path& game,
                                        const std::filesystem::path& working_dir) {
  // Removing these variables leaves DISPLAY as the only setting inherited from the environment
  // that can choose where the window goes.
  RunOptions options{
      .working_dir = working_dir,
      .environment = {{"DISPLAY", display.name()}, {"ASAN_OPTIONS", "detect_leaks=0"}},
      .unset_environment = {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}};
  LauncherOnDisplay shown;
  shown.program = std::make_unique<BackgroundProgram>(
      launcher, std::vector<std::string>{"--game-dir", game.string()}, options);
  // If the wait throws, `shown` goes out of scope and its unique_ptr destroys the
  // BackgroundProgram.
  shown.window = wait_for_launcher_window(display, *shown.program);
  return shown;
}

LauncherOnDisplay start_offline_launcher_with_slot_three(const VirtualDisplay& display,
                                                         const std::filesystem::path& bin,
                                                         const std::filesystem::path& game,
                                                         const std::filesystem::path& working_dir) {
  // The folder must exist before the launcher copy and launcher.json are written into it.
  std::filesystem::create_directories(bin);
  std::filesystem::path launcher = install_launcher_copy(bin);
  write_offline_launcher_json(bin);
  install_game_with_slot_three(game);
  return start_launcher_window(display, launcher, game, working_dir);
}

ProgramRun xdotool(const VirtualDisplay& display, const std::vector<std::string>& args) {
  return run_program("/usr/bin/xdotool", args, {.environment = {{"DISPLAY", display.name()}}});
}

void focus_launcher_window(const VirtualDisplay& display) {
  // The anchored pattern matches only the exact title. xdotool prints one id per line and the
  // first is taken. With no match, the id is empty, no focus check can succeed, and the loop
  // throws after 20 s.
  std::string id = xdotool(display, {"search", "--name", "^Vellomar Launcher$"}).out;
  id = id.substr(0, id.find('\n'));
  auto deadline = std::chrono::steady_clock::now() + 20s;
  for (;;) {
    // Focus is asked for again on every pass, 100 ms apart, until getwindowfocus's first line
    // equals the id. The deadline is checked after each try, so at least one try is always made.
    xdotool(display, {"windowfocus", id});
    std::string focus = xdotool(display, {"getwindowfocus"}).out;
    if (focus.substr(0, focus.find('\n')) == id) return;
    if (std::chrono::steady_clock::now() > deadline) break;
    std::this_thread::sleep_for(100ms);
  }
  throw std::runtime_error("the window did not take the keyboard");
}

void press_keys(const VirtualDisplay& display, const std::vector<std::string>& names) {
  // The 120 ms delay goes between key events. A nonzero exit fails the test through ASSERT_EQ,
  // which returns only from this helper, so the caller goes on.
  std::vector<std::string> args = {"key", "--delay", "120"};
  args.insert(args.end(), names.begin(), names.end());
  ProgramRun run = xdotool(display, args);
  ASSERT_EQ(run.exit_code, 0) << run.err;
}

WindowGeometry resize_launcher_window(const VirtualDisplay& display, int width, int height) {
  std::string id = xdotool(display, {"search", "--name", "^Vellomar Launcher$"}).out;
  id = id.substr(0, id.find('\n'));
  ProgramRun run =
      xdotool(display, {"windowsize", id, std::to_string(width), std::to_string(height)});
  if (run.exit_code != 0) throw std::runtime_error("xdotool windowsize failed: " + run.err);
  auto deadline = std::chrono::steady_clock::now() + 20s;
  for (;;) {
    // Each pass can wait up to 5 s for the window, and the 20 s deadline is checked after that. A
    // pass begun at 19.9 s can therefore run the total close to 25 s.
    std::optional<WindowGeometry> window = display.wait_for_window("Vellomar Launcher", 5s);
    if (window && window->width == width && window->height == height) return *window;
    if (std::chrono::steady_clock::now() > deadline) break;
    std::this_thread::sleep_for(100ms);
  }
  throw std::runtime_error("the window did not take the size " + std::to_string(width) + " x " +
                           std::to_string(height));
}

void click_in_window(const VirtualDisplay& display, const WindowGeometry& window, int x, int y) {
  // Window coordinates become display coordinates by adding the window's origin: a window at (100,
  // 50) and a point (10, 20) move the pointer to 110, 70. The same call then clicks button 1.
  ProgramRun run = xdotool(display, {"mousemove", std::to_string(window.x + x),
                                     std::to_string(window.y + y), "click", "1"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
}

}  // namespace vellomar::testing
