#include "ui/widgets.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "ui/fonts.h"
#include "ui/theme.h"

namespace vellomar {

ImU32 rgb(uint32_t hex) {
  return IM_COL32((hex >> 16) & 0xFF, (hex >> 8) & 0xFF, hex & 0xFF, 0xFF);
}

ImVec4 rgb_vec(uint32_t hex) {
  return ImGui::ColorConvertU32ToFloat4(rgb(hex));
}

void colored_label(std::string_view text, float size, uint32_t colour) {
  ImGui::PushFont(window_font(size));
  ImGui::PushStyleColor(ImGuiCol_Text, rgb(colour));
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopStyleColor();
  ImGui::PopFont();
}

ImVec2 text_extent(std::string_view text, float size) {
  ImGui::PushFont(window_font(size));
  ImVec2 extent = ImGui::CalcTextSize(text.data(), text.data() + text.size());
  ImGui::PopFont();
  return extent;
}

void framed_box(const char* id, const BoxStyle& style, const std::function<void()>& content) {
  // Dear ImGui sizes a child region before drawing it, so the box keeps the height its content
  // took last time; the first frame starts from one line.
  ImGuiStorage* storage = ImGui::GetStateStorage();
  ImGuiID height_key = ImGui::GetID(id);
  float height = storage->GetFloat(height_key, ImGui::GetFrameHeight() + 2 * style.margin.y);

  ImGui::PushStyleColor(ImGuiCol_ChildBg, rgb(style.fill));
  ImGui::PushStyleColor(ImGuiCol_Border, rgb(style.outline));
  ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, style.rounding);
  ImGui::PushStyleVar(ImGuiStyleVar_ChildBorderSize, style.outline_width);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, style.margin);
  bool drawn =
      ImGui::BeginChild(id, ImVec2(0, height), style.outline_width > 0,
                        ImGuiWindowFlags_AlwaysUseWindowPadding | ImGuiWindowFlags_NoScrollbar |
                            ImGuiWindowFlags_NoScrollWithMouse);
  ImGui::PopStyleVar(3);
  ImGui::PopStyleColor(2);
  ImGui::BeginGroup();
  content();
  ImGui::EndGroup();
  float content_height = ImGui::GetItemRectSize().y;
  ImGui::EndChild();
  // A box scrolled out of sight draws nothing and would measure as empty: it keeps the
  // height it had, so a scroll area's extent stays true.
  if (drawn) storage->SetFloat(height_key, content_height + 2 * style.margin.y);
}

void card_frame(const char* id, bool focused, const std::function<void()>& content) {
  BoxStyle style{.fill = focused ? 0x212c40u : 0x161b26u,
                 .outline = focused ? 0xff8a1cu : 0x283042u,
                 .outline_width = focused ? 2.0f : 1.0f,
                 .rounding = 8,
                 .margin = ImVec2(16, 11)};
  framed_box(id, style, content);
}

bool colored_button(const char* label, float text_size, uint32_t fill, uint32_t text_colour,
                    float rounding, ImVec2 min_size) {
  ImGui::PushFont(window_font(text_size));
  ImVec2 label_size = ImGui::CalcTextSize(label, nullptr, true);
  ImVec2 padding = ImGui::GetStyle().FramePadding;
  ImVec2 size(std::max(min_size.x, label_size.x + 2 * padding.x),
              std::max(min_size.y, label_size.y + 2 * padding.y));
  ImGui::PushStyleColor(ImGuiCol_Button, rgb(fill));
  ImGui::PushStyleColor(ImGuiCol_ButtonHovered, rgb(fill));
  ImGui::PushStyleColor(ImGuiCol_ButtonActive, rgb(fill));
  ImGui::PushStyleColor(ImGuiCol_Text, rgb(text_colour));
  ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, rounding);
  bool clicked = ImGui::Button(label, size);
  ImGui::PopStyleVar();
  ImGui::PopStyleColor(4);
  ImGui::PopFont();

  // The theme's outline of a hovered or pressed button.
  if (ImGui::IsItemActive() || ImGui::IsItemHovered()) {
    uint32_t outline = ImGui::IsItemActive() ? kActiveOutline : kHoveredOutline;
    ImGui::GetWindowDrawList()->AddRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(),
                                        rgb(outline), rounding, 0, 1.0f);
  }
  return clicked;
}

float scroll_last_item_into_view() {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const ImRect item(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
  const ImRect& area = window->InnerRect;
  // Dear ImGui keeps the item spacing free above and below the item; an item too tall for
  // that (a window manager may give the window any size) would then never show whole, or never
  // from its top. Its top goes to the area's top instead.
  if (item.GetHeight() + 2 * ImGui::GetStyle().ItemSpacing.y <= area.GetHeight())
    return ImGui::ScrollToRectEx(
               window, item, ImGuiScrollFlags_KeepVisibleEdgeY | ImGuiScrollFlags_NoScrollParent)
        .y;
  if (item.Min.y >= area.Min.y && item.Max.y <= area.Max.y) return 0;
  // As Dear ImGui applies a scroll target: whole points, within the window's range.
  const float target =
      std::clamp(std::floor(window->Scroll.y + item.Min.y - area.Min.y), 0.0f, window->ScrollMax.y);
  ImGui::SetScrollY(target);
  return target - window->Scroll.y;
}

}  // namespace vellomar
