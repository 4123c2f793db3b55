#pragma once

// Placing the items of a page: extra vertical space, standard buttons measured before they
// are drawn, and rows that fill from both edges. Each needs a current ImGui frame.

#include <imgui.h>

#include <functional>
#include <span>

namespace vellomar {

// Moves the next item down by `points` beyond the usual spacing between items.
void add_space(float points);

// A standard button of the theme, and the size it takes.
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

// The width that draw_row would leave free between its two groups of items, less the usual
// spacing that keeps them apart; negative when they would overlap.
float row_spare_width(std::span<const RowItem> left, std::span<const RowItem> right_to_left);

}  // namespace vellomar
