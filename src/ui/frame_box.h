#pragma once

// A box drawn behind a block of widgets: fill, outline and rounded corners, with an inner
// margin, as wide as the space left on the line. Needs a current Dear ImGui frame.

#include <imgui.h>

#include <functional>

namespace vellomar {

struct FrameLook {
  ImU32 fill = 0;
  ImU32 outline = 0;
  float outline_width = 0;
  float rounding = 0;
  ImVec2 margin{0, 0};  // inner margin: left and right, top and bottom
};

// Draws `content` inside the box; the cursor ends below it.
void draw_framed(const FrameLook& look, const std::function<void()>& content);

// The box of every focusable row of the pages.
void card_frame(bool focused, const std::function<void()>& content);

}  // namespace vellomar
