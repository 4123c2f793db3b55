/*
 * Measures and draws the items of one horizontal row. Each factory returns a RowItem whose size is
 * computed under the same font and padding its closure later draws with. draw_row reads every size
 * first, then places the left items from the left edge and the right items from the right edge,
 * each centred on the tallest item. look_button applies a ButtonLook over the theme, where zero or
 * negative fields keep the theme's value.
 */
#include "ui/row_layout.h"

#include <algorithm>
#include <utility>

#include "ui/fonts.h"
#include "ui/theme.h"
#include "ui/widgets.h"

namespace vellomar {
namespace {

// A size of 0 or less selects the body text size.
ImFont* font_or_body(float points) {
  return window_font(points > 0 ? points : kBodyTextSize);
}

}  // namespace

RowItem label_item(std::string text, float points, ImU32 colour) {
  ImFont* font = font_or_body(points);
  ImGui::PushFont(font);
  ImVec2 size = ImGui::CalcTextSize(text.c_str());
  ImGui::PopFont();
  return {size, [text = std::move(text), font, colour] {
            ImGui::PushFont(font);
            ImGui::PushStyleColor(ImGuiCol_Text, colour);
            ImGui::TextUnformatted(text.c_str());
            ImGui::PopStyleColor();
            ImGui::PopFont();
          }};
}

// A spacer reserves width without drawing, and draw_row adds no item spacing after it.
RowItem space_item(float width) {
  return {{width, 0}, [] {}, true};
}

ImVec2 look_button_size(const std::string& label, const ButtonLook& look) {
  ImGui::PushFont(font_or_body(look.points));
  // Text after "##" is hidden, so an id suffix does not widen the button.
  ImVec2 text = ImGui::CalcTextSize(label.c_str(), nullptr, true);
  ImGui::PopFont();
  ImVec2 padding = ImGui::GetStyle().FramePadding;
  return {std::max(look.min_size.x, text.x + 2 * padding.x),
          std::max(look.min_size.y, text.y + 2 * padding.y)};
}

bool look_button(const std::string& label, const ButtonLook& look) {
  ImVec2 size = look_button_size(label, look);
  // These count the pushes so that each pop removes exactly what this call pushed.
  int colours = 0;
  int styles = 0;
  ImGui::PushFont(font_or_body(look.points));
  if (look.fill != 0) {
    // A fill of its own stays the same whether hovered or pressed.
    ImGui::PushStyleColor(ImGuiCol_Button, look.fill);
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, look.fill);
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, look.fill);
    colours += 3;
  }
  ImGui::PushStyleColor(ImGuiCol_Text,
                        look.text_colour != 0 ? look.text_colour : rgb(kButtonTextColour));
  ++colours;
  if (look.outline_width > 0) {
    ImGui::PushStyleColor(ImGuiCol_Border, look.outline);
    ImGui::PushStyleColor(ImGuiCol_BorderShadow, IM_COL32(0, 0, 0, 0));
    colours += 2;
  }
  // A look with a fill of its own has exactly the outline it names, none included.
  if (look.outline_width > 0 || look.fill != 0) {
    // With a fill but no outline, the border size is pushed as 0, which removes the theme's
    // border.
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, look.outline_width);
    ++styles;
  }
  // A negative rounding keeps the theme's rounding.
  if (look.rounding >= 0) {
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, look.rounding);
    ++styles;
  }
  bool clicked = ImGui::Button(label.c_str(), size);
  ImGui::PopStyleVar(styles);
  ImGui::PopStyleColor(colours);
  ImGui::PopFont();
  // A button in the theme's look shows the theme's outline when hovered or pressed.
  if (look.fill == 0 && look.outline_width == 0 &&
      (ImGui::IsItemActive() || ImGui::IsItemHovered())) {
    // These queries still refer to the button, because popping styles and the font submits no
    // item. A pressed button gets the active outline, which takes precedence over the hovered one.
    uint32_t outline = ImGui::IsItemActive() ? kActiveOutline : kHoveredOutline;
    float rounding = look.rounding >= 0 ? look.rounding : ImGui::GetStyle().FrameRounding;
    ImGui::GetWindowDrawList()->AddRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(),
                                        rgb(outline), rounding, 0, 1.0f);
  }
  return clicked;
}

RowItem button_item(std::string label, const ButtonLook& look, bool* clicked) {
  ImVec2 size = look_button_size(label, look);
  // The look is captured by value, so the closure keeps its own copy of the look.
  return {size, [label = std::move(label), look, clicked] {
            if (look_button(label, look)) *clicked = true;
          }};
}

RowItem checkbox_item(const char* id, bool* value, bool* changed) {
  float side = ImGui::GetFrameHeight();
  return {{side, side}, [id, value, changed] {
            if (ImGui::Checkbox(id, value)) *changed = true;
          }};
}

void draw_row(const std::vector<RowItem>& left, const std::vector<RowItem>& right) {
  float spacing = ImGui::GetStyle().ItemSpacing.x;
  ImVec2 origin = ImGui::GetCursorScreenPos();
  float width = ImGui::GetContentRegionAvail().x;
  float height = 0;
  for (const auto* items : {&left, &right}) {
    for (const RowItem& item : *items)
      height = std::max(height, item.size.y);
  }
  float x = origin.x;
  for (const RowItem& item : left) {
    // Example: with a row height of 30, an item 20 high starts 5 points down.
    ImGui::SetCursorScreenPos({x, origin.y + (height - item.size.y) / 2});
    item.draw();
    x += item.size.x + (item.spacer ? 0 : spacing);
  }
  float right_x = origin.x + width;
  for (const RowItem& item : right) {
    // Right items go from the right edge leftwards, so the first one in the vector is the
    // rightmost. Example: with a width of 400, items 80 and 60 wide and a spacing of 8, the first
    // starts at 320 and the second at 252.
    right_x -= item.size.x;
    ImGui::SetCursorScreenPos({right_x, origin.y + (height - item.size.y) / 2});
    item.draw();
    if (!item.spacer) right_x -= spacing;
  }
  // The cursor moves were not items, so this Dummy over the whole row advances the layout and sets
  // the window's content size.
  ImGui::SetCursorScreenPos(origin);
  ImGui::Dummy({width, height});
}

void add_vertical_space(float points) {
  ImGui::SetCursorPosY(ImGui::GetCursorPosY() + points);
}

}  // namespace vellomar
