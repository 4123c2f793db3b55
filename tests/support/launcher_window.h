#pragma once

// The launcher's window on a virtual display, for the tests that start the real program.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/background_program.h"
#include "support/test_support.h"
#include "support/virtual_display.h"

namespace vellomar::testing {

// Waits up to 30 s for the window titled "Vellomar Launcher" to be shown on the display. When it
// does not come, throws with what the program did instead: whether it ended and with which
// status, and its error output.
WindowGeometry wait_for_launcher_window(const VirtualDisplay& display, BackgroundProgram& program);

// A launcher.json in `bin` whose update server refuses connections, so the start-up check ends
// at once, offline.
void write_offline_launcher_json(const std::filesystem::path& bin);

// The stand-in game in `game` with slot 3 active, holding a save (so its card has a Delete
// button) and the licence name Kim Lee.
void install_game_with_slot_three(const std::filesystem::path& game);

struct LauncherOnDisplay {
  std::unique_ptr<BackgroundProgram> program;
  WindowGeometry window;
};

// Starts `launcher` with --game-dir `game` in `working_dir` on the display, and waits for its
// window (see wait_for_launcher_window). In sanitized builds the window process runs without
// the leak check: Mesa's software OpenGL leaves allocations behind that no suppression can
// name; the UI code is leak-checked in-process by the headless tests.
LauncherOnDisplay start_launcher_window(const VirtualDisplay& display,
                                        const std::filesystem::path& launcher,
                                        const std::filesystem::path& game,
                                        const std::filesystem::path& working_dir);

// A launcher copied into `bin` with an offline launcher.json, and the stand-in game of
// install_game_with_slot_three in `game`, started on the display (see start_launcher_window).
LauncherOnDisplay start_offline_launcher_with_slot_three(const VirtualDisplay& display,
                                                         const std::filesystem::path& bin,
                                                         const std::filesystem::path& game,
                                                         const std::filesystem::path& working_dir);

ProgramRun xdotool(const VirtualDisplay& display, const std::vector<std::string>& args);

// Without a window manager nobody gives the launcher's window the keyboard: this does, and makes
// sure it took. Throws when it did not within 20 s.
void focus_launcher_window(const VirtualDisplay& display);

// Presses and releases the keys one after another, as a user would.
void press_keys(const VirtualDisplay& display, const std::vector<std::string>& names);

// Gives the launcher's window a new inner size and waits until the display shows it at that
// size; gives its geometry then. Throws when it does not within 20 s.
WindowGeometry resize_launcher_window(const VirtualDisplay& display, int width, int height);

// A left click at a point of the window (window coordinates).
void click_in_window(const VirtualDisplay& display, const WindowGeometry& window, int x, int y);

}  // namespace vellomar::testing
