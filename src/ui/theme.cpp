/*
 * Builds the window's whole look from scratch on each call. It starts from default metrics and the
 * dark colour set, then overwrites most colours and metrics. Because the style is reset first,
 * edits made to it elsewhere last only until the next call.
 */
#include "ui/theme.h"

#include <imgui.h>

#include "ui/widgets.h"

namespace vellomar {

void apply_window_theme(ImGuiStyle& style) {
  // The reset drops earlier changes, and StyleColorsDark supplies every colour that is not set
  // below.
  style = ImGuiStyle();
  ImGui::StyleColorsDark(&style);

  ImVec4* colours = style.Colors;
  // Widgets that cannot be used, and plain labels.
  colours[ImGuiCol_Text] = rgb_vec(kLabelColour);
  // Disabled text uses the same colour as labels, so disabled widgets are not dimmed through their
  // text.
  colours[ImGuiCol_TextDisabled] = rgb_vec(kLabelColour);
  colours[ImGuiCol_Border] = rgb_vec(kSeparatorColour);
  // A zero alpha removes the border shadow entirely.
  colours[ImGuiCol_BorderShadow] = ImVec4(0, 0, 0, 0);
  colours[ImGuiCol_Separator] = rgb_vec(kSeparatorColour);
  colours[ImGuiCol_SeparatorHovered] = rgb_vec(kHoveredOutline);
  colours[ImGuiCol_SeparatorActive] = rgb_vec(kActiveOutline);
  // Windows and panels.
  colours[ImGuiCol_WindowBg] = rgb_vec(kWindowFill);
  // A transparent fill lets child areas show the fill of the window around them.
  colours[ImGuiCol_ChildBg] = ImVec4(0, 0, 0, 0);
  colours[ImGuiCol_PopupBg] = rgb_vec(0x1B1B1B);
  colours[ImGuiCol_TitleBg] = rgb_vec(0x1B1B1B);
  colours[ImGuiCol_TitleBgActive] = rgb_vec(0x1B1B1B);
  colours[ImGuiCol_TitleBgCollapsed] = rgb_vec(0x1B1B1B);
  colours[ImGuiCol_MenuBarBg] = rgb_vec(0x1B1B1B);
  // Inactive, hovered and pressed widgets.
  colours[ImGuiCol_Button] = rgb_vec(0x3C3C3C);
  colours[ImGuiCol_ButtonHovered] = rgb_vec(0x464646);
  colours[ImGuiCol_ButtonActive] = rgb_vec(0x373737);
  colours[ImGuiCol_FrameBg] = rgb_vec(0x3C3C3C);
  colours[ImGuiCol_FrameBgHovered] = rgb_vec(0x464646);
  colours[ImGuiCol_FrameBgActive] = rgb_vec(0x373737);
  colours[ImGuiCol_CheckMark] = rgb_vec(kButtonTextColour);
  colours[ImGuiCol_SliderGrab] = rgb_vec(kButtonTextColour);
  colours[ImGuiCol_SliderGrabActive] = rgb_vec(kActiveOutline);
  // A transparent track, so only the grab of a scroll bar is drawn.
  colours[ImGuiCol_ScrollbarBg] = ImVec4(0, 0, 0, 0);
  colours[ImGuiCol_ScrollbarGrab] = rgb_vec(0x3C3C3C);
  colours[ImGuiCol_ScrollbarGrabHovered] = rgb_vec(0x464646);
  colours[ImGuiCol_ScrollbarGrabActive] = rgb_vec(0x373737);
  colours[ImGuiCol_ResizeGrip] = ImVec4(0, 0, 0, 0);
  colours[ImGuiCol_ResizeGripHovered] = rgb_vec(0x464646);
  colours[ImGuiCol_ResizeGripActive] = rgb_vec(0x373737);
  // Selection.
  colours[ImGuiCol_Header] = rgb_vec(0x005C80);
  colours[ImGuiCol_HeaderHovered] = rgb_vec(0x005C80);
  colours[ImGuiCol_HeaderActive] = rgb_vec(0x005C80);
  colours[ImGuiCol_TextSelectedBg] = rgb_vec(0x005C80);
  colours[ImGuiCol_PlotHistogram] = rgb_vec(0x005C80);
  colours[ImGuiCol_PlotHistogramHovered] = rgb_vec(0x005C80);
  colours[ImGuiCol_NavHighlight] = rgb_vec(0xC0DEFF);
  // A zero alpha means modal windows do not darken what lies behind them.
  colours[ImGuiCol_ModalWindowDimBg] = ImVec4(0, 0, 0, 0);

  style.WindowRounding = 6;
  style.WindowBorderSize = 1;
  style.PopupRounding = 6;
  style.PopupBorderSize = 1;
  style.ChildRounding = 0;
  style.ChildBorderSize = 1;
  style.FrameRounding = 2;
  style.FrameBorderSize = 0;
  style.GrabRounding = 2;
  style.ScrollbarRounding = 6;
  style.TabRounding = 2;
  // Items are 3 apart vertically, and add_vertical_space adds on top of this gap.
  style.ItemSpacing = ImVec2(8, 3);
  style.ItemInnerSpacing = ImVec2(4, 4);
  style.FramePadding = ImVec2(4, 3);
  style.IndentSpacing = 18;
  style.WindowMinSize = ImVec2(96, 32);
  style.ScrollbarSize = 10;
  // Titles are left-aligned and centred vertically in their bar.
  style.WindowTitleAlign = ImVec2(0, 0.5f);
}

}  // namespace vellomar
