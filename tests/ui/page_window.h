#pragma once

// Whole window frames of a LauncherApp drawn by Dear ImGui without any window or graphics
// card: the real frame body, fed with the mouse, the wheel, typed text and keys through
// ImGui's own input, and read back through a ScreenProbe.

#include <imgui.h>

#include <string>
#include <string_view>

#include "screen_probe.h"
#include "ui/frame_context.h"
#include "ui/launcher_app.h"

namespace vellomar::testing {

class PageWindow {
 public:
  explicit PageWindow(ImVec2 size = {1020, 680});
  ~PageWindow();
  PageWindow(const PageWindow&) = delete;
  PageWindow& operator=(const PageWindow&) = delete;

  // One frame of the app, with the mouse where it was left.
  void frame(LauncherApp& app);
  // A couple of frames, so that boxes sized from the frame before have settled.
  void settle(LauncherApp& app);

  // Moves the mouse to the point and clicks there (press in one frame, release in the next),
  // then draws one more frame so the result shows.
  void click_at(LauncherApp& app, ImVec2 point);
  // Takes the mouse off the window and draws a frame.
  void move_mouse_away(LauncherApp& app);
  // Clicks the one text drawn with this label (found in the last frame).
  void click(LauncherApp& app, std::string_view label);

  // Typed characters and keys for the widget that has the keyboard.
  void type(LauncherApp& app, std::string_view text);
  void press_key(LauncherApp& app, ImGuiKey key, bool ctrl = false);
  // Turns the mouse wheel over a point (negative: down the page).
  void scroll(LauncherApp& app, ImVec2 point, float wheel);

  std::string clipboard;  // what a paste inserts
  FrameContext last_frame;
  bool close_requested = false;  // some frame so far asked to close the window
  ScreenProbe probe() const { return ScreenProbe(); }

 private:
  ImGuiContext* context_ = nullptr;
};

}  // namespace vellomar::testing
