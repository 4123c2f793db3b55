#pragma once

// The window's dark theme, written into Dear ImGui's style in every frame so that nothing
// else can change the look for longer than a frame.

#include <cstdint>

struct ImGuiStyle;

namespace vellomar {

inline constexpr uint32_t kWindowFill = 0x10141E;  // floating windows
inline constexpr uint32_t kPanelFill = 0x0C0F16;   // panels without a frame of their own
inline constexpr uint32_t kFieldFill = 0x0A0A0A;   // text fields: the theme's darkest fill
inline constexpr uint32_t kSeparatorColour = 0x3C3C3C;
inline constexpr uint32_t kLabelColour = 0x8C8C8C;
inline constexpr uint32_t kStrongTextColour = 0xFFFFFF;
inline constexpr uint32_t kButtonTextColour = 0xB4B4B4;
inline constexpr uint32_t kHoveredOutline = 0x969696;
inline constexpr uint32_t kActiveOutline = 0xFFFFFF;

void apply_window_theme(ImGuiStyle& style);

}  // namespace vellomar
