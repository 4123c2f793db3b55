#pragma once

// Draws the window's pages in headless Dear ImGui frames (no window, no graphics card) and
// clicks their widgets through ImGui's mouse input, found by their visible labels.

#include <imgui.h>

#include <string_view>

#include "ui/frame_context.h"
#include "ui/launcher_app.h"
#include "ui/screen_probe.h"

namespace vellomar::testing {

class PageDriver {
 public:
  explicit PageDriver(LauncherApp& app);
  ~PageDriver();
  PageDriver(const PageDriver&) = delete;
  PageDriver& operator=(const PageDriver&) = delete;

  // One frame of the window with the mouse at `mouse` (outside the window by default).
  void frame(ImVec2 mouse = {-100, -100}, bool pressed = false);
  // What the last frame drew.
  ScreenProbe probe() const { return ScreenProbe(); }

  // Moves to the point, presses and releases the left button: three frames.
  void click_at(ImVec2 point);
  // Draws a frame, finds the one place where `label` was drawn and clicks it.
  void click(std::string_view label);
  // The same for the `label` drawn on the same line as `line_mark` (a card's heading).
  void click_on_line_of(std::string_view line_mark, std::string_view label);

  // The context of the last frame (its close request).
  const FrameContext& last_frame() const { return last_frame_; }
  // Whether any frame so far asked to close the window.
  bool close_requested() const { return close_requested_; }

 private:
  LauncherApp& app_;
  ImGuiContext* context_ = nullptr;
  FrameContext last_frame_;
  bool close_requested_ = false;
};

}  // namespace vellomar::testing
