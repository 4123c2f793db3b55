/*
 * Small placement helpers over ImGui for the launcher's pages. standard_button measures itself
 * with button_size before drawing, so it can pick the theme's text colour for the pointer and
 * press state, then outlines itself when hovered or active. draw_row and row_spare_width take
 * RowItems measured in advance. draw_row lays one group from the left edge and another from the
 * right, centring each item on the tallest. row_spare_width works out from the same sizes how much
 * width would remain between the two groups.
 */
#include "ui/layout.h"

#include <algorithm>
#include <cmath>

#include <imgui_internal.h>

#include "ui/theme.h"
#include "ui/widgets.h"

namespace vellomar {

void add_space(float points) {
  ImGui::SetCursorPosY(ImGui::GetCursorPosY() + points);
}

bool standard_button(const char* label) {
  // The theme's text follows the button's state: brighter under the pointer, white pressed.
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const ImVec2 size = button_size(label);
  // Pressed and hovered are found before the button exists, from its ID and the size it will take,
  // because the text colour must be pushed before ImGui draws it.
  const bool pressed = ImGui::GetActiveID() == ImGui::GetID(label);
  const bool hovered = ImGui::IsMouseHoveringRect(at, {at.x + size.x, at.y + size.y});
  const uint32_t text = pressed ? kStrongTextColour : hovered ? 0xF0F0F0 : kButtonTextColour;
  ImGui::PushStyleColor(ImGuiCol_Text, rgb(text));
  bool clicked = ImGui::Button(label);
  ImGui::PopStyleColor();
  // The theme's outline of a hovered or pressed button.
  if (ImGui::IsItemActive() || ImGui::IsItemHovered()) {
    uint32_t outline = ImGui::IsItemActive() ? kActiveOutline : kHoveredOutline;
    ImGui::GetWindowDrawList()->AddRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(),
                                        rgb(outline), ImGui::GetStyle().FrameRounding, 0, 1.0f);
  }
  return clicked;
}

ImVec2 button_size(const char* label) {
  const ImVec2 padding = ImGui::GetStyle().FramePadding;
  // True hides any text after "##", as ImGui::Button does; text 40x13 with padding 8x4 gives
  // 56x21.
  ImVec2 text = ImGui::CalcTextSize(label, nullptr, true);
  return {text.x + 2 * padding.x, text.y + 2 * padding.y};
}

void draw_row(std::span<const RowItem> left, std::span<const RowItem> right_to_left) {
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const float width = ImGui::GetContentRegionAvail().x;
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  float height = 0;
  for (const RowItem& item : left)
    height = std::max(height, item.size.y);
  for (const RowItem& item : right_to_left)
    height = std::max(height, item.size.y);

  auto place = [&](float x, const RowItem& item) {
    // Centred on the row height and floored to whole points: a 13-point item in a 21-point row
    // starts 4 points down.
    ImGui::SetCursorScreenPos({x, origin.y + std::floor((height - item.size.y) / 2)});
    item.draw();
  };
  float x = origin.x;
  for (const RowItem& item : left) {
    place(x, item);
    x += item.size.x + spacing;
  }
  float right = origin.x + width;
  for (const RowItem& item : right_to_left) {
    right -= item.size.x;
    place(right, item);
    right -= spacing;
  }
  // A Dummy over the whole row reserves its area, so the next item starts below the row rather
  // than after the last item placed.
  ImGui::SetCursorScreenPos(origin);
  ImGui::Dummy({width, height});
}

float row_spare_width(std::span<const RowItem> left, std::span<const RowItem> right_to_left) {
  float spare = ImGui::GetContentRegionAvail().x;
  for (const RowItem& item : left)
    spare -= item.size.x;
  for (const RowItem& item : right_to_left)
    spare -= item.size.x;
  // One spacing between neighbours, the last item on the left and the first on the right
  // included.
  const size_t count = left.size() + right_to_left.size();
  // Example: 300 points free, three items 50, 60 and 40 wide, spacing 8: 300 - 150 - 2 * 8 = 134.
  return spare - static_cast<float>(count > 0 ? count - 1 : 0) * ImGui::GetStyle().ItemSpacing.x;
}

}  // namespace vellomar
