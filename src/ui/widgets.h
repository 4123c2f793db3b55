#pragma once

// Small drawing pieces shared by the header, the footer and the pages. All sizes are logical
// points; colours are opaque RGB given as 0xRRGGBB.

#include <imgui.h>

#include <cstdint>
#include <functional>
#include <string_view>

namespace vellomar {

ImU32 rgb(uint32_t hex);
ImVec4 rgb_vec(uint32_t hex);

// A label in the given font size and colour.
void colored_label(std::string_view text, float size, uint32_t colour);
// The size a text takes in the given font size.
ImVec2 text_extent(std::string_view text, float size);

// The look of a framed box: fill, outline (width 0: none), corner radius and inner margin.
struct BoxStyle {
  uint32_t fill = 0;
  uint32_t outline = 0;
  float outline_width = 0;
  float rounding = 0;
  ImVec2 margin{0, 0};
};

// A box as wide as the space left on the line, as high as its content (measured in the frame
// before), holding what `content` draws. `id` must be unique among its siblings.
void framed_box(const char* id, const BoxStyle& style, const std::function<void()>& content);

// The frame of every focusable row of the pages, focused or not.
void card_frame(const char* id, bool focused, const std::function<void()>& content);

// A button with its own fill and text colour that keeps its fill under the pointer and shows
// the theme's outline when hovered or pressed. True when clicked.
bool colored_button(const char* label, float text_size, uint32_t fill, uint32_t text_colour,
                    float rounding, ImVec2 min_size);

// Scrolls the window holding the last item (from the next frame on) just far enough to show
// that item whole; the windows around it stay where they are. Gives how far down the window
// will scroll (negative: up).
float scroll_last_item_into_view();

}  // namespace vellomar
