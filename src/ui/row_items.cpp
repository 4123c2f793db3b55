/*
 * Builds RowItems that pair a size measured now with a closure that draws the same thing later, so
 * draw_row can place a whole row before drawing any of it. Each closure owns its text by move.
 */
#include "ui/row_items.h"

#include <utility>

#include "ui/ellipsis_label.h"
#include "ui/widgets.h"

namespace vellomar {

RowItem label_item(std::string text, float size, uint32_t colour) {
  ImVec2 extent = text_extent(text, size);
  return {extent, [text = std::move(text), size, colour] { colored_label(text, size, colour); }};
}

RowItem ellipsis_item(std::string text, float size, uint32_t colour, float width) {
  // The size is measured on the already cut text, so it matches what ellipsis_label draws within
  // `width`.
  ImVec2 extent = text_extent(ellipsis_text(text, size, width), size);
  return {extent, [text = std::move(text), size, colour, width] {
            ellipsis_label(text, size, colour, width);
          }};
}

RowItem after_space(RowItem item, float points) {
  // The extra points go both into the measured width and into a cursor shift before drawing, so
  // the spot draw_row reserves and the drawn position agree.
  return {{item.size.x + points, item.size.y}, [draw = std::move(item.draw), points] {
            ImGui::SetCursorPosX(ImGui::GetCursorPosX() + points);
            draw();
          }};
}

RowItem button_item(std::string label, bool* clicked) {
  ImVec2 size = button_size(label.c_str());
  return {size, [label = std::move(label), clicked] {
            if (standard_button(label.c_str())) *clicked = true;
          }};
}

RowItem checkbox_item(const char* id, bool* value, bool* changed) {
  float side = ImGui::GetFrameHeight();
  return {{side, side}, [id, value, changed] {
            if (ImGui::Checkbox(id, value)) *changed = true;
          }};
}

}  // namespace vellomar
