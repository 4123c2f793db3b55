#pragma once

// Small drawing pieces the pages share: framed boxes, buttons with a look of their own, rows
// that place items from both edges, sized fonts and colours. Each needs a current ImGui frame.

#include <imgui.h>

#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace vellomar {

// An opaque colour from 0xRRGGBB.
inline ImU32 rgb(unsigned hex) {
  return IM_COL32((hex >> 16) & 0xFF, (hex >> 8) & 0xFF, hex & 0xFF, 0xFF);
}

// The theme's strong text colour, for the labels of the pages' rows.
inline constexpr unsigned kStrongText = 0xffffff;

// The loaded font closest to the size in points; the default font when only that is loaded.
ImFont* font_of_size(float points);

// Moves the next item down by `points` beyond the usual spacing between items.
void add_space(float points);

// A label in the given font and colour.
void colored_label(std::string_view text, ImFont* font, ImU32 colour);

// A box with a fill, an optional outline and rounded corners around `content`, as wide as the
// space left in the row; `margin` lies between its edge and the content.
struct FrameLook {
  ImU32 fill = 0;
  ImU32 outline = 0;
  float outline_width = 0;  // 0: no outline
  float rounding = 0;
  ImVec2 margin;
};
void framed_box(const FrameLook& look, const std::function<void()>& content);

// The box of a selectable row of a page: orange-outlined while it has the focus.
void card_frame(bool focused, const std::function<void()>& content);

// A button with a fill of its own in every state, an optional outline and a smallest size.
struct ButtonLook {
  ImU32 fill = 0;
  ImU32 text = 0;
  ImU32 outline = 0;
  float outline_width = 0;  // 0: no outline
  float rounding = 2;
  ImVec2 min_size;
  ImFont* font = nullptr;  // nullptr: the current font
};
ImVec2 styled_button_size(const char* label, const ButtonLook& look);
bool styled_button(const char* label, const ButtonLook& look);

// A standard button of the theme, and its size.
bool standard_button(const char* label);
ImVec2 button_size(const char* label);

// One item of a row: its size, measured before anything is drawn, and how to draw it at the
// cursor.
struct RowItem {
  ImVec2 size;
  std::function<void()> draw;
};

// One horizontal row as wide as the space left: `left` items from the left edge in order,
// `right_to_left` items from the right edge (the first one rightmost), each centred on the
// row's height, with the usual spacing between neighbours.
void draw_row(std::span<const RowItem> left, std::span<const RowItem> right_to_left);

}  // namespace vellomar
