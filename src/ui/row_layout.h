#pragma once

// One line of widgets whose sizes are measured before anything is drawn, so that a block can
// be placed against the right edge (right to left: the first item added ends up rightmost)
// and every item vertically centred on the line. Needs a current Dear ImGui frame.

#include <imgui.h>

#include <functional>
#include <string>
#include <vector>

namespace vellomar {

struct RowItem {
  ImVec2 size;
  std::function<void()> draw;  // draws at the cursor, taking `size`
  bool spacer = false;         // empty room: no item spacing is added after it
};

// A label in a font size (points) and colour.
RowItem label_item(std::string text, float points, ImU32 colour);
// Extra horizontal room between two items, on top of the usual item spacing.
RowItem space_item(float width);

// How a button with a look of its own is drawn; unset members keep the theme's look.
struct ButtonLook {
  float points = 0;         // 0: the theme's body size
  ImU32 text_colour = 0;    // 0: the theme's button text
  ImU32 fill = 0;           // 0: the theme's, which changes on hover and press
  ImU32 outline = 0;        // used when outline_width > 0
  float outline_width = 0;  // 0: the theme's border
  float rounding = -1;      // below 0: the theme's
  ImVec2 min_size{0, 0};
};

// A button; `clicked` is set when it was clicked in this frame.
RowItem button_item(std::string label, const ButtonLook& look, bool* clicked);
// A check box without text; `changed` is set when a click changed `value` in this frame.
RowItem checkbox_item(const char* id, bool* value, bool* changed);

// Draws a button with its own look at the cursor; true when clicked.
bool look_button(const std::string& label, const ButtonLook& look);
// The size look_button will take.
ImVec2 look_button_size(const std::string& label, const ButtonLook& look);

// Draws `left` from the left edge, left to right, and `right` from the right edge of the
// content region leftwards, every item centred on the height of the tallest; the cursor
// ends below the line.
void draw_row(const std::vector<RowItem>& left, const std::vector<RowItem>& right);

// Moves the cursor down by `points` on top of the usual item spacing.
void add_vertical_space(float points);

}  // namespace vellomar
