#pragma once

// Frames of the window drawn by Dear ImGui without any display or OpenGL: the test reads what
// would be drawn (texts with their colours, solid fills) from the frame's draw data, and
// clicks by moving ImGui's mouse onto a text it found there.

#include <imgui.h>

#include <optional>
#include <string_view>
#include <vector>

#include "ui/launcher_app.h"

namespace vellomar::testing {

struct DrawnText {
  ImVec2 top_left;  // of its first visible glyph
  ImU32 colour;
  ImVec2 bottom_right;  // of its last visible glyph
};

class HeadlessWindow {
 public:
  explicit HeadlessWindow(ImVec2 size = ImVec2(1020, 680));
  ~HeadlessWindow();
  HeadlessWindow(const HeadlessWindow&) = delete;
  HeadlessWindow& operator=(const HeadlessWindow&) = delete;

  // One frame of `app` with the mouse where it is (nowhere at first).
  FrameContext frame(LauncherApp& app);
  // Moves the mouse onto the point, presses and releases the left button there.
  void click(LauncherApp& app, ImVec2 at);

  // Where `text`, drawn in the proportional font of `size`, is in the last frame.
  std::optional<DrawnText> find_text(std::string_view text, float size) const;
  // The colour of the topmost solid fill under the point in the last frame.
  std::optional<ImU32> fill_at(ImVec2 point) const;

 private:
  std::vector<ImDrawVert> vertices_;  // of every draw list, in drawing order
  std::vector<unsigned> indices_;     // into vertices_
  ImVec2 white_uv_;
};

}  // namespace vellomar::testing
