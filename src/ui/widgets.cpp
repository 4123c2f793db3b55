#include "ui/widgets.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

namespace vellomar {

ImFont* font_of_size(float points) {
  ImFontAtlas* atlas = ImGui::GetIO().Fonts;
  ImFont* best = ImGui::GetFont();
  float best_distance = INFINITY;
  for (ImFont* font : atlas->Fonts) {
    float distance = std::fabs(font->FontSize - points);
    if (distance < best_distance) {
      best = font;
      best_distance = distance;
    }
  }
  return best;
}

void add_space(float points) {
  ImGui::SetCursorPosY(ImGui::GetCursorPosY() + points);
}

void colored_label(std::string_view text, ImFont* font, ImU32 colour) {
  ImGui::PushFont(font);
  ImGui::PushStyleColor(ImGuiCol_Text, colour);
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopStyleColor();
  ImGui::PopFont();
}

void framed_box(const FrameLook& look, const std::function<void()>& content) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  ImDrawList* draw_list = window->DrawList;
  const ImVec2 start = ImGui::GetCursorScreenPos();
  const float width = ImGui::GetContentRegionAvail().x;

  // The content is drawn first on the upper channel; the box goes below it once its height
  // is known.
  ImDrawListSplitter splitter;  // a splitter of its own, so boxes may nest
  splitter.Split(draw_list, 2);
  splitter.SetCurrentChannel(draw_list, 1);
  // Narrow the row for the content so that right-aligned items and wrapped text keep the
  // margin on the right as well.
  const float saved_content_right = window->ContentRegionRect.Max.x;
  const float saved_work_right = window->WorkRect.Max.x;
  const float inner_right = start.x + width - look.margin.x;
  window->ContentRegionRect.Max.x = inner_right;
  window->WorkRect.Max.x = inner_right;
  ImGui::SetCursorScreenPos({start.x + look.margin.x, start.y + look.margin.y});
  ImGui::BeginGroup();
  content();
  ImGui::EndGroup();
  window->ContentRegionRect.Max.x = saved_content_right;
  window->WorkRect.Max.x = saved_work_right;
  const float bottom = ImGui::GetItemRectMax().y + look.margin.y;

  splitter.SetCurrentChannel(draw_list, 0);
  const ImVec2 end{start.x + width, bottom};
  draw_list->AddRectFilled(start, end, look.fill, look.rounding);
  if (look.outline_width > 0) {
    // The stroke lies inside the box, so a thicker focused outline does not grow the card.
    const float inset = look.outline_width / 2;
    draw_list->AddRect({start.x + inset, start.y + inset}, {end.x - inset, end.y - inset},
                       look.outline, look.rounding, 0, look.outline_width);
  }
  splitter.Merge(draw_list);

  ImGui::SetCursorScreenPos(start);
  ImGui::Dummy({width, bottom - start.y});
}

void card_frame(bool focused, const std::function<void()>& content) {
  FrameLook look{
      .fill = focused ? rgb(0x212c40) : rgb(0x161b26),
      .outline = focused ? rgb(0xff8a1c) : rgb(0x283042),
      .outline_width = focused ? 2.0f : 1.0f,
      .rounding = 8,
      .margin = {16, 11},
  };
  framed_box(look, content);
}

ImVec2 styled_button_size(const char* label, const ButtonLook& look) {
  ImFont* font = look.font != nullptr ? look.font : ImGui::GetFont();
  const ImVec2 padding = ImGui::GetStyle().FramePadding;
  ImVec2 text =
      font->CalcTextSizeA(font->FontSize, FLT_MAX, 0, label, ImGui::FindRenderedTextEnd(label));
  return {std::max(look.min_size.x, text.x + 2 * padding.x),
          std::max(look.min_size.y, text.y + 2 * padding.y)};
}

bool styled_button(const char* label, const ButtonLook& look) {
  const ImVec2 size = styled_button_size(label, look);
  if (look.font != nullptr) ImGui::PushFont(look.font);
  ImGui::PushStyleColor(ImGuiCol_Button, look.fill);
  ImGui::PushStyleColor(ImGuiCol_ButtonHovered, look.fill);
  ImGui::PushStyleColor(ImGuiCol_ButtonActive, look.fill);
  ImGui::PushStyleColor(ImGuiCol_Text, look.text);
  ImGui::PushStyleColor(ImGuiCol_Border, look.outline);
  ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, look.rounding);
  ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, look.outline_width);
  bool clicked = ImGui::Button(label, size);
  ImGui::PopStyleVar(2);
  ImGui::PopStyleColor(5);
  if (look.font != nullptr) ImGui::PopFont();
  return clicked;
}

bool standard_button(const char* label) {
  return ImGui::Button(label);
}

ImVec2 button_size(const char* label) {
  const ImVec2 padding = ImGui::GetStyle().FramePadding;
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
  ImGui::SetCursorScreenPos(origin);
  ImGui::Dummy({width, height});
}

}  // namespace vellomar
