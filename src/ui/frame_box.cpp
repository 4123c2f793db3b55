#include "ui/frame_box.h"

#include <imgui_internal.h>

namespace vellomar {

void draw_framed(const FrameLook& look, const std::function<void()>& content) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  ImDrawList* draw = window->DrawList;
  ImVec2 start = ImGui::GetCursorScreenPos();
  float width = ImGui::GetContentRegionAvail().x;

  // The content is drawn first, on the upper channel, so the box can be sized to it and
  // drawn below it afterwards. Its right edge moves in by the margin for the time being.
  draw->ChannelsSplit(2);
  draw->ChannelsSetCurrent(1);
  float content_right = window->ContentRegionRect.Max.x;
  float work_right = window->WorkRect.Max.x;
  window->ContentRegionRect.Max.x = start.x + width - look.margin.x;
  window->WorkRect.Max.x = start.x + width - look.margin.x;
  ImGui::SetCursorScreenPos({start.x + look.margin.x, start.y + look.margin.y});
  ImGui::BeginGroup();
  content();
  ImGui::EndGroup();
  window->ContentRegionRect.Max.x = content_right;
  window->WorkRect.Max.x = work_right;
  ImVec2 end{start.x + width, ImGui::GetItemRectMax().y + look.margin.y};

  draw->ChannelsSetCurrent(0);
  draw->AddRectFilled(start, end, look.fill, look.rounding);
  if (look.outline_width > 0) {
    // Inset by half the stroke so the whole outline stays inside the box.
    float inset = look.outline_width / 2;
    draw->AddRect({start.x + inset, start.y + inset}, {end.x - inset, end.y - inset}, look.outline,
                  look.rounding, 0, look.outline_width);
  }
  draw->ChannelsMerge();

  ImGui::SetCursorScreenPos(start);
  ImGui::Dummy({end.x - start.x, end.y - start.y});
}

void card_frame(bool focused, const std::function<void()>& content) {
  FrameLook look{.fill = focused ? IM_COL32(0x21, 0x2c, 0x40, 0xff) : IM_COL32(0x16, 0x1b, 0x26, 0xff),
                 .outline = focused ? IM_COL32(0xff, 0x8a, 0x1c, 0xff) : IM_COL32(0x28, 0x30, 0x42, 0xff),
                 .outline_width = focused ? 2.0f : 1.0f,
                 .rounding = 8,
                 .margin = {16, 11}};
  draw_framed(look, content);
}

}  // namespace vellomar
